#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders of the game above the engine layer; app/ sits above them all.
const std::set<std::string> kGameFolders = {"game",      "player", "world", "level_ui",
                                            "front_end", "ads",    "bot",   "content"};

struct Include {
    std::string file;  // relative to the source tree
    int line = 0;
    std::string target;  // what is between the quotes or angle brackets
    bool quoted = true;
};

std::vector<Include> includesUnder(const std::string& folder) {
    std::vector<Include> found;
    const fs::path root = fs::path(HM_SOURCE_DIR);
    if (!fs::exists(root / folder)) return found;
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    for (auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
        std::ifstream in(entry.path());
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            std::smatch m;
            if (std::regex_search(text, m, kInclude))
                found.push_back({fs::relative(entry.path(), root).string(), line, m[2], m[1] == "\""});
        }
    }
    return found;
}

std::string topFolder(const std::string& path) {
    return path.substr(0, path.find('/'));
}

std::string where(const Include& i) {
    return i.file + ":" + std::to_string(i.line) + ": " + i.target;
}

}  // namespace

// The engine layer knows no game, no content and no program; the game knows no program.
TEST(IncludeDirectionTest, IncludesPointDownTheLayersOnly) {
    std::vector<std::string> wrong;
    for (const Include& i : includesUnder("platform")) {
        const std::string top = topFolder(i.target);
        if (i.quoted && (kGameFolders.count(top) || top == "app")) wrong.push_back(where(i));
    }
    for (const std::string& folder : kGameFolders)
        for (const Include& i : includesUnder(folder))
            if (i.quoted && topFolder(i.target) == "app") wrong.push_back(where(i));
    for (const std::string& w : wrong) ADD_FAILURE() << "an include against the layers: " << w;
    EXPECT_FALSE(includesUnder("platform").empty()) << "no source tree at " << HM_SOURCE_DIR;
}

// What every game folder shares stands on the standard library alone, so any of them (and the
// engine's tests) can take it without taking the engine.
TEST(IncludeDirectionTest, TheGameWideFolderNeedsOnlyTheStandardLibrary) {
    for (const Include& i : includesUnder("game")) {
        const bool standard =
            !i.quoted && i.target.find('/') == std::string::npos && i.target.find('.') == std::string::npos;
        const bool sibling = i.quoted && topFolder(i.target) == "game";
        EXPECT_TRUE(standard || sibling) << where(i);
    }
}

// One game folder includes another only where a component of it calls or reads one of the
// other's, as the call table in docs/ARCHITECTURE.md lists; game/ and the engine layer are open
// to all. Content builds objects through the registry alone, so it names no game folder.
TEST(IncludeDirectionTest, GameFoldersIncludeEachOtherOnlyAlongTheCallTable) {
    const std::map<std::string, std::set<std::string>> kMayInclude = {
        // doors and locks; the sound controller and the interface's elements; the first-run
        // settings every scene that reads settings writes first
        {"player", {"world", "level_ui", "front_end"}},
        {"world", {"player"}},  // the enemy reads the player and calls GameOver
        // the player's options and counts; the control scheme; ads
        {"level_ui", {"player", "front_end", "ads"}},
        {"front_end", {"ads"}},  // the main menu's and the loading screen's ads
        {"ads", {}},
        {"content", {}},
        {"bot", {"player", "world", "level_ui"}},  // it plays by what the player sees and holds
    };
    for (const auto& [folder, allowed] : kMayInclude)
        for (const Include& i : includesUnder(folder)) {
            const std::string top = topFolder(i.target);
            if (!i.quoted || top == folder || top == "game" || !kGameFolders.count(top)) continue;
            EXPECT_TRUE(allowed.count(top)) << "not in the call table: " << where(i);
        }
    for (const std::string& folder : kGameFolders)
        EXPECT_TRUE(folder == "game" || kMayInclude.count(folder)) << folder << " has no row";
}
