#pragma once
#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "content/ContentDiagnostics.h"

namespace hm {

// The content folder on disk: reads and parses its TOML files, keeping each parsed file until it
// changes on disk or a round of loads passes without it, so loading a level twice parses it once.
class ContentLibrary {
  public:
    explicit ContentLibrary(std::string rootDirectory);

    const std::string& root() const { return root_; }
    // How a file is named in messages: the content folder's own name, then the relative path.
    std::string displayName(const std::string& relativePath) const;
    bool exists(const std::string& relativePath) const;

    // The parsed file. Null when the path is unsafe, the file is missing (reported at the
    // requesting file and line) or is not valid TOML (reported at the syntax error).
    std::shared_ptr<const toml::table> load(const std::string& relativePath, ContentDiagnostics& diagnostics,
                                            const std::string& requestingFile = {}, int requestingLine = 0);

    // Starts a round of loads; forgetUnused() then drops every parsed file no load of the round asked
    // for. A scene build is a round, so the library keeps what the last scene was made of (its file,
    // includes and templates) rather than every scene built so far.
    // A file loaded in the running round is taken again without looking at the disk: a scene is
    // made of one version of each file, and its templates are asked for many times over.
    void beginRound() {
        ++round_;
        inRound_ = true;
    }
    void forgetUnused();
    std::size_t cachedFileCount() const { return cache_.size(); }

    // A relative path that stays inside the content folder: no absolute paths, no "..", only
    // letters, digits, '_', '-', '.' in each part. Names from content files pass through this
    // before they become paths.
    static bool isSafeRelativePath(const std::string& path);

    // Largest file read, in bytes; anything bigger is refused as not a content file.
    static constexpr std::uintmax_t maxFileSize = 8u << 20;

  private:
    struct Entry {
        std::filesystem::file_time_type modified;
        std::shared_ptr<const toml::table> table;
        std::uint64_t round = 0;  // the last round that loaded it
    };
    std::string root_;
    std::string label_;
    std::map<std::string, Entry> cache_;
    std::uint64_t round_ = 0;
    bool inRound_ = false;
    // The entry loaded earlier in the running round, or nullptr.
    const Entry* loadedThisRound(const std::string& relativePath) const;
};

}  // namespace hm
