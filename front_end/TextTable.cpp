/*
 * Turns TOML text into a flat map from dotted key to one text per language. The file loader only
 * reads the file and passes its content on; the text loader parses it, takes the language list
 * from the root and lets a recursive walk fill the map. Everything is built in local variables and
 * moved into the table as the last step, so languages and texts always change together. The first
 * problem found ends the load.
 */
#include "front_end/TextTable.h"

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>

#include "platform/core/FileRead.h"

namespace hm {

namespace {

// 4 * 1048576 = 4194304 bytes, the size limit handed to the file reader.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

std::string where(const std::string& source, const toml::source_region& at) {
    return source + ":" + std::to_string(at.begin.line) + ": ";
}

// Walks one table: a table holding any language's text is a key, other tables go deeper.
bool collect(const toml::table& table, const std::string& prefix, const std::vector<std::string>& languages,
             const std::string& source, std::map<std::string, std::vector<std::string>, std::less<>>& out,
             std::string& error) {
    // One string under a listed code is enough. With languages en and de, a table holding only an
    // "fr" text is not taken for a key, and that text is then refused by the walk below.
    bool isKey = false;
    for (const std::string& code : languages)
        if (table.get(code) && table.get(code)->is_string()) isKey = true;
    if (isKey) {
        std::vector<std::string> texts(languages.size());
        for (auto&& [name, node] : table) {
            auto it = std::find(languages.begin(), languages.end(), std::string(name.str()));
            // A key's table cannot hold further keys: a nested table in it fails here by its name,
            // or below because it is not a text.
            if (it == languages.end()) {
                error = where(source, node.source()) + prefix + "." + std::string(name.str()) +
                        ": not one of the languages";
                return false;
            }
            if (!node.is_string()) {
                error =
                    where(source, node.source()) + prefix + "." + std::string(name.str()) + ": not a text";
                return false;
            }
            // The slot is the code's place in the list: with en, de the "de" text goes to slot 1.
            texts[size_t(it - languages.begin())] = node.as_string()->get();
        }
        // The first language is the fallback for the others, so it is required; an empty string
        // counts as absent.
        if (texts.front().empty()) {
            error = where(source, table.source()) + prefix + ": no " + languages.front() + " text";
            return false;
        }
        for (auto& t : texts)
            if (t.empty()) t = texts.front();
        out[prefix] = std::move(texts);
        return true;
    }
    for (auto&& [name, node] : table) {
        std::string key = prefix.empty() ? std::string(name.str()) : prefix + "." + std::string(name.str());
        // Skipped at the root only; deeper down, "languages" is a name like any other.
        if (prefix.empty() && key == "languages") continue;
        const toml::table* inner = node.as_table();
        if (!inner) {
            error = where(source, node.source()) + key + ": a key is a table of texts by language";
            return false;
        }
        // A failure may leave earlier keys in the output map, which is why the caller passes a
        // temporary one.
        if (!collect(*inner, key, languages, source, out, error)) return false;
    }
    return true;
}

}  // namespace

bool TextTable::loadFile(const std::string& path, std::string& error) {
    std::string text, reason;
    if (readRegularFile(path, kMaxFileBytes, text, reason) != FileReadResult::ok) {
        error = path + ": cannot be read" + (reason.empty() ? "" : " (" + reason + ")");
        return false;
    }
    return loadText(text, path, error);
}

bool TextTable::loadText(std::string_view toml, const std::string& sourceName, std::string& error) {
    toml::table root;
    try {
        root = toml::parse(toml, sourceName);
    } catch (const toml::parse_error& e) {
        error = where(sourceName, e.source()) + std::string(e.description());
        return false;
    }
    std::vector<std::string> languages;
    const toml::array* list = root.get_as<toml::array>("languages");
    if (!list || list->empty()) {
        error = sourceName + ": needs languages = [\"en\", ...]";
        return false;
    }
    for (auto& node : *list) {
        if (!node.is_string() || node.as_string()->get().empty()) {
            error = where(sourceName, node.source()) + "a language is a non-empty code";
            return false;
        }
        languages.push_back(node.as_string()->get());
    }
    std::map<std::string, std::vector<std::string>, std::less<>> texts;
    if (!collect(root, "", languages, sourceName, texts, error)) return false;
    languages_ = std::move(languages);
    texts_ = std::move(texts);
    return true;
}

// The result points into the map, so a later successful load invalidates it; don't keep it across
// loads.
const std::vector<std::string>* TextTable::find(const std::string& key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : &it->second;
}

TextTable& textTable() {
    static TextTable table;
    return table;
}

}  // namespace hm
