#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace hm {

// Integer and float values by text key. Each key has one type: a key last written as an int
// reads 0.0f through getFloat, and the reverse, just like an absent key.
class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    virtual int getInt(std::string_view key) const = 0;      // 0 when absent or a float
    virtual float getFloat(std::string_view key) const = 0;  // 0.0f when absent or an int
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;  // of either type
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    // Makes the values last: true when they are stored (or nothing needed storing).
    virtual bool save() = 0;
};

// Everything in memory; save() has nothing to do. Tests and the scenario runner use it.
class MemoryPreferences : public PreferenceStore {
  public:
    using Value = std::variant<int, float>;
    using Table = std::map<std::string, Value, std::less<>>;

    int getInt(std::string_view key) const override;
    float getFloat(std::string_view key) const override;
    void setInt(std::string_view key, int value) override;
    void setFloat(std::string_view key, float value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    bool save() override { return true; }

    const Table& table() const { return m_values; }

  protected:
    // Called after every set or delete that changed what is stored (same value again: no call).
    virtual void onChange() {}
    // Replaces the whole table without an onChange call (loading from a file).
    void replaceTable(Table values) { m_values = std::move(values); }

  private:
    void store(std::string_view key, Value value);

    Table m_values;
};

// One small text file, "prefs.txt" in the given directory, loaded on construction. Each line is
// `int KEY VALUE` or `float KEY VALUE`; bytes in keys that would break a line (whitespace,
// control bytes, '%') are written as %XX. Saves replace the file atomically.
class FilePreferences : public MemoryPreferences {
  public:
    static constexpr const char* fileName = "prefs.txt";
    static constexpr std::size_t maxFileBytes = 1024 * 1024;  // larger files are treated as corrupt

    explicit FilePreferences(std::string directory);
    // Writes pending changes, so values set with auto-save off are not lost on exit.
    ~FilePreferences() override;
    FilePreferences(const FilePreferences&) = delete;
    FilePreferences& operator=(const FilePreferences&) = delete;

    // Writes the file if anything changed since the last successful save.
    bool save() override;
    // When on (the default) every change saves at once.
    void setAutoSave(bool on) { m_autoSave = on; }
    bool autoSave() const { return m_autoSave; }
    // True while there are changes the file does not have yet.
    bool hasUnsavedChanges() const { return m_dirty; }

    const std::string& directory() const { return m_directory; }
    std::string filePath() const;

  protected:
    void onChange() override;

  private:
    void load();
    void setAside(const std::string& reason);
    bool writeFile(std::string& failure) const;

    std::string m_directory;
    bool m_autoSave = true;
    bool m_dirty = false;
    bool m_failureLogged = false;  // one log line per run of failed saves
};

// Turns the table into file text and back. parsePreferences returns false (with the line number
// and what is wrong in `problem`) when any line does not parse.
std::string formatPreferences(const MemoryPreferences::Table& values);
bool parsePreferences(std::string_view text, MemoryPreferences::Table& values, std::string& problem);

// The user's data directory, made if missing.
struct DataDirectory {
    std::string path;   // absolute; empty on failure
    std::string error;  // why it could not be made; empty on success
    bool ok() const { return error.empty(); }
};
// With a non-empty override (the --data-dir option) that directory is used. Otherwise
// $XDG_DATA_HOME/hushmoor when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/hushmoor. Missing directories are created with mode 0700.
DataDirectory findDataDirectory(std::string_view overridePath = {});
// The same for what the game keeps about its runs (the log): $XDG_STATE_HOME/hushmoor, else
// $HOME/.local/state/hushmoor.
DataDirectory findStateDirectory(std::string_view overridePath = {});
// The same for what the game can make again (built navigation meshes): $XDG_CACHE_HOME/hushmoor,
// else $HOME/.cache/hushmoor.
DataDirectory findCacheDirectory(std::string_view overridePath = {});

// The same for the user's settings: $XDG_CONFIG_HOME/hushmoor, else $HOME/.config/hushmoor.
DataDirectory findConfigDirectory(std::string_view overridePath = {});

// Small files the game keeps. writeFileAtomically writes a temporary beside the file, flushes it
// and renames it over, so the old file stays whole when anything fails (false with why).
bool writeFileAtomically(const std::string& directory, const std::string& path, const std::string& text,
                         std::string& failure);
// Renames a file that cannot be used to PATH.corrupt-N; the new name, or "" when it could not.
std::string moveFileAside(const std::string& path);

// The process-wide store. Until one is installed it is a MemoryPreferences.
PreferenceStore& preferences();
// Installs a store (nullptr puts back a fresh MemoryPreferences).
void setPreferences(std::unique_ptr<PreferenceStore> store);

}  // namespace hm
