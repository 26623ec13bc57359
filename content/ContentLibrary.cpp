/*
 * Turns relative paths into parsed TOML tables, keeping each table in a cache stamped with the
 * file's modification time and a round number. A load checks the path, then the running round's
 * entries, then the disk, and parses only when no cached table matches the file's time. Outside a
 * round, a load goes to the disk even for a cached file. Callers share ownership of a table, so
 * one they still hold outlives its cache entry.
 */
#include "content/ContentLibrary.h"

#include <sstream>

#include "platform/core/FileRead.h"

namespace hm {

namespace fs = std::filesystem;

// A trailing slash would make filename() empty: "data/content/" is cut to "data/content", labelled
// "content". A lone "/" keeps its slash and becomes its own label.
ContentLibrary::ContentLibrary(std::string rootDirectory) : root_(std::move(rootDirectory)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    label_ = fs::path(root_).filename().string();
    if (label_.empty()) label_ = root_;
}

std::string ContentLibrary::displayName(const std::string& relativePath) const {
    return label_ + "/" + relativePath;
}

bool ContentLibrary::isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    // Takes the path part by part: "scenes/1.toml" gives "scenes", then "1.toml", while "a//b"
    // fails on the empty part in its middle.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

const ContentLibrary::Entry* ContentLibrary::loadedThisRound(const std::string& relativePath) const {
    if (!inRound_) return nullptr;
    auto it = cache_.find(relativePath);
    return it != cache_.end() && it->second.round == round_ ? &it->second : nullptr;
}

bool ContentLibrary::exists(const std::string& relativePath) const {
    if (!isSafeRelativePath(relativePath)) return false;
    if (loadedThisRound(relativePath)) return true;
    std::error_code ec;
    return fs::is_regular_file(fs::path(root_) / relativePath, ec);
}

std::shared_ptr<const toml::table> ContentLibrary::load(const std::string& relativePath,
                                                        ContentDiagnostics& diagnostics,
                                                        const std::string& requestingFile,
                                                        int requestingLine) {
    const std::string shown = displayName(relativePath);
    auto complain = [&](const std::string& text) {
        if (requestingFile.empty())
            diagnostics.error(shown, 0, text);
        else
            diagnostics.error(requestingFile, requestingLine, text);
    };
    if (!isSafeRelativePath(relativePath)) {
        complain("\"" + relativePath + "\" is not a path inside the content folder");
        return nullptr;
    }
    if (const Entry* loaded = loadedThisRound(relativePath)) return loaded->table;
    fs::path full = fs::path(root_) / relativePath;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
        complain("no such file: " + shown);
        return nullptr;
    }
    auto modified = fs::last_write_time(full, ec);
    auto size = fs::file_size(full, ec);
    if (ec) {
        complain("cannot read " + shown + ": " + ec.message());
        return nullptr;
    }
    if (size > maxFileSize) {
        complain(shown + " is too big for a content file");
        return nullptr;
    }
    auto cached = cache_.find(relativePath);
    if (cached != cache_.end() && cached->second.modified == modified) {
        // The new stamp saves the entry from forgetUnused() and lets later loads of this round
        // skip the disk.
        cached->second.round = round_;
        return cached->second.table;
    }

    // Read through the non-blocking check too: the file may have been swapped since.
    std::string text, reason;
    if (readRegularFile(full.string(), maxFileSize, text, reason) != FileReadResult::ok) {
        complain("cannot read " + shown + (reason.empty() ? "" : ": " + reason));
        return nullptr;
    }
    try {
        auto table = std::make_shared<toml::table>(toml::parse(text, shown));
        // The time was taken before the read, so if the file changed in between, the stored time
        // is the older one and a later disk check parses it again.
        cache_[relativePath] = Entry{modified, table, round_};
        return table;
    } catch (const toml::parse_error& e) {
        diagnostics.error(shown, int(e.source().begin.line), "TOML syntax: " + std::string(e.description()));
        cache_.erase(relativePath);
        return nullptr;
    }
}

void ContentLibrary::forgetUnused() {
    // Ending the round makes the next load look at the disk again.
    inRound_ = false;
    std::erase_if(cache_, [&](const auto& entry) { return entry.second.round != round_; });
}

}  // namespace hm
