#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// The game's texts by key in its languages, as content/texts.toml writes them: `languages` lists
// the language codes in the order of the stored "Language"; every other table is a key whose
// entries are texts by language code, nested tables joining their names with '.' ("hud.run").
// A language a key leaves out shows the first language's text.
class TextTable {
  public:
    // Replaces the table. False, keeping the old one, with the problems in error.
    bool loadFile(const std::string& path, std::string& error);
    bool loadText(std::string_view toml, const std::string& sourceName, std::string& error);

    const std::vector<std::string>& languages() const { return languages_; }
    // One text per language, in language order; null for an unknown key.
    const std::vector<std::string>* find(const std::string& key) const;
    size_t size() const { return texts_.size(); }

  private:
    std::vector<std::string> languages_;
    std::map<std::string, std::vector<std::string>, std::less<>> texts_;
};

// The process-wide table, empty until the game's set-up loads it.
TextTable& textTable();

}  // namespace hm
