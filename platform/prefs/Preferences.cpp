/*
 * Keeps named int and float values in memory and, in the file backend, copies them to a text file
 * with one value a line. Setters go through store(), which calls onChange() only when something
 * really changed; the file backend then marks itself dirty and, with autosave on, rewrites the
 * whole file through a temporary and a rename. Loading happens in the constructor and takes a file
 * whole or not at all, moving an unusable one aside. The rest finds and creates the per-user
 * directories and holds the one store the process shares.
 */
#include "platform/prefs/Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/BitCast.h"
#include "platform/core/FileRead.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"

namespace hm {

// ---- Memory table ------------------------------------------------------------------------------

int MemoryPreferences::getInt(std::string_view key) const {
    auto found = m_values.find(key);
    if (found == m_values.end()) return 0;
    // Null when the key holds a float: there is no conversion between the types, so a mismatch
    // reads as 0 just like a missing key.
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : 0;
}

float MemoryPreferences::getFloat(std::string_view key) const {
    auto found = m_values.find(key);
    if (found == m_values.end()) return 0.0f;
    const float* value = std::get_if<float>(&found->second);
    return value ? *value : 0.0f;
}

void MemoryPreferences::setInt(std::string_view key, int value) {
    store(key, value);
}
void MemoryPreferences::setFloat(std::string_view key, float value) {
    store(key, value);
}

bool MemoryPreferences::hasKey(std::string_view key) const {
    // True for either type, so this tells a stored 0 from a key that is absent.
    return m_values.find(key) != m_values.end();
}

void MemoryPreferences::deleteKey(std::string_view key) {
    auto found = m_values.find(key);
    // Deleting an absent key is no change, so it does not make the file backend save.
    if (found == m_values.end()) return;
    m_values.erase(found);
    onChange();
}

void MemoryPreferences::deleteAll() {
    if (m_values.empty()) return;
    m_values.clear();
    onChange();
}

namespace {
// Floats compare by bits so -0 against 0 and NaN payloads count as changes.
bool sameValue(const MemoryPreferences::Value& a, const MemoryPreferences::Value& b) {
    // A change of type counts as a change even when the numbers agree, as with int 1 and float 1.
    // Past this line both hold the same type, so the std::get calls below cannot throw.
    if (a.index() != b.index()) return false;
    if (const int* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
    return bitCast<std::uint32_t>(std::get<float>(a)) ==
           bitCast<std::uint32_t>(std::get<float>(b));
}
}  // namespace

void MemoryPreferences::store(std::string_view key, Value value) {
    // An empty key could not be written as a line of the file; no backend accepts it.
    if (key.empty()) {
        logLine("preferences: a value with an empty key was ignored");
        return;
    }
    auto found = m_values.find(key);
    if (found == m_values.end()) {
        m_values.emplace(std::string(key), value);
    } else if (sameValue(found->second, value)) {
        return;
    } else {
        // Replaces the type along with the value, so a key has one type at a time: the one set
        // last.
        found->second = value;
    }
    onChange();
}

// ---- File text ---------------------------------------------------------------------------------

namespace {

// A raw space would split the key into two words when read back, and a raw '%' would be taken for
// an escape. Bytes from 0x80 up pass unchanged, so UTF-8 keys stay legible in the file.
bool needsEscape(unsigned char byte) {
    return byte <= 0x20 || byte == 0x7f || byte == '%';
}

std::string escapeKey(std::string_view key) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        auto byte = static_cast<unsigned char>(c);
        // Each escaped byte becomes '%' and two hex digits, high half first: "a b%" is written as
        // "a%20b%25".
        if (needsEscape(byte)) {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes escapeKey(): in "a%20b" the digits 2 and 0 give 2 * 16 + 0 = 32, a space. A cut-off
// escape such as "%2", a non-hex digit or an empty result returns false, and `key` may then hold a
// partial result.
bool unescapeKey(std::string_view text, std::string& key) {
    key.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            key += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        key += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !key.empty();
}

// Splits on runs of spaces and tabs, so a hand-edited file with extra spacing still reads.
std::vector<std::string_view> splitWords(std::string_view line) {
    // The words are views into `line`, so they are valid only as long as its text is.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks leave start equal to i, so an empty word is never added;
        // parsePreferences() relies on that when it calls front() on the first word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool parseNumber(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    // The whole word must be used up: "12x" stops at the x and is refused, and 2147483648 is
    // refused as out of range for a 32-bit int.
    return result.ec == std::errc() && result.ptr == end;
}

bool parseNumber(std::string_view text, float& value) {
    return readFloat(text, value);
}

}  // namespace

std::string formatPreferences(const MemoryPreferences::Table& values) {
    std::string text = "# Hushmoor preferences: one value a line, `int|float KEY VALUE`.\n";
    char number[64];
    for (const auto& [key, value] : values) {
        // The shortest text that reads back to the same bits, whatever the locale.
        char* written;
        if (const int* i = std::get_if<int>(&value)) {
            text += "int ";
            // The result is not checked for lack of room, because a 32-bit int takes at most 11
            // characters, sign included.
            written = std::to_chars(number, number + sizeof number, *i).ptr;
        } else {
            text += "float ";
            written = writeFloat(number, number + sizeof number, std::get<float>(value));
        }
        text += escapeKey(key);
        text += ' ';
        text.append(number, written);
        text += '\n';
    }
    return text;
}

// Reads all lines or none: the first bad line empties `values`, puts its number and the reason in
// `problem` and returns false. Blank lines and lines whose first word starts with '#' are skipped,
// and empty text is a valid empty table.
bool parsePreferences(std::string_view text, MemoryPreferences::Table& values, std::string& problem) {
    values.clear();
    std::size_t lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        // Steps over the newline. A last line without one sets this to size + 1, which ends the
        // loop too.
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        auto fail = [&](const char* what) {
            problem = "line " + std::to_string(lineNumber) + ": " + what;
            values.clear();
            return false;
        };
        for (char c : line) {
            auto byte = static_cast<unsigned char>(c);
            // Tab is let through because it separates words. A '\r' is accepted only at the end of
            // the line, where it has just been removed.
            if ((byte < 0x20 && c != '\t') || byte == 0x7f) return fail("control byte");
        }
        auto words = splitWords(line);
        if (words.empty() || words[0].front() == '#') continue;
        // Exactly three words, so a remark after the value makes the line, and with it the file,
        // invalid.
        if (words.size() != 3) return fail("expected `int|float KEY VALUE`");

        std::string key;
        if (!unescapeKey(words[1], key)) return fail("bad key");
        if (words[0] == "int") {
            int value = 0;
            if (!parseNumber(words[2], value)) return fail("bad int value");
            // When a key appears twice the later line wins, with its type as well as its value.
            values.insert_or_assign(std::move(key), value);
        } else if (words[0] == "float") {
            float value = 0.0f;
            if (!parseNumber(words[2], value)) return fail("bad float value");
            values.insert_or_assign(std::move(key), value);
        } else {
            return fail("unknown type");
        }
    }
    return true;
}

// ---- File backend ------------------------------------------------------------------------------

namespace {

std::string errorText(int code) {
    return std::strerror(code);
}

bool pathExists(const std::string& path) {
    struct stat info {};
    // lstat() does not follow links, so a dangling link counts as present. So does any error other
    // than ENOENT: a name is taken as free only when it surely is, since rename() would replace
    // what is there.
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

FilePreferences::FilePreferences(std::string directory) : m_directory(std::move(directory)) {
    load();
}

FilePreferences::~FilePreferences() {
    // A last try for changes made with autosave off or left over from a failed save.
    if (m_dirty) save();
}

std::string FilePreferences::filePath() const {
    return m_directory + "/" + fileName;
}

void FilePreferences::load() {
    std::string text;
    std::string reason;
    switch (readRegularFile(filePath(), maxFileBytes, text, reason)) {
        case FileReadResult::missing:
            // No file is the normal state before the first save, so nothing is logged or moved.
            return;
        case FileReadResult::unreadable:
            setAside(reason);
            return;
        case FileReadResult::ok:
            break;
    }
    // Parsed into a local table, so a bad file never touches the live one.
    Table values;
    if (!parsePreferences(text, values, reason)) {
        setAside(reason);
        return;
    }
    replaceTable(std::move(values));
}

void FilePreferences::setAside(const std::string& reason) {
    const std::string path = filePath();
    std::string aside;
    // Takes the lowest free number, so earlier set-aside copies are kept: with .corrupt-1 present
    // the file becomes .corrupt-2.
    for (int n = 1; n <= 1000; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        if (!pathExists(candidate)) {
            aside = std::move(candidate);
            break;
        }
    }
    if (!aside.empty() && ::rename(path.c_str(), aside.c_str()) == 0) {
        logLine("preferences: " + path + " is unusable (" + reason + "); moved to " + aside +
                ", starting with defaults");
    } else {
        // Left in place: the next successful save replaces it.
        logLine("preferences: " + path + " is unusable (" + reason + ") and could not be moved aside (" +
                (aside.empty() ? std::string("too many earlier copies") : errorText(errno)) +
                "), starting with defaults");
    }
}

void FilePreferences::onChange() {
    // Must come before save(), which returns at once while the store is clean.
    m_dirty = true;
    if (m_autoSave) save();
}

bool FilePreferences::save() {
    if (!m_dirty) return true;
    std::string failure;
    if (!writeFile(failure)) {
        // Logged once per run of failures; otherwise a full disk with autosave on would add a line
        // for every change. A successful save arms the message again.
        if (!m_failureLogged) {
            logLine("preferences: could not save " + filePath() + " (" + failure +
                    "); values are kept in memory");
            m_failureLogged = true;
        }
        // m_dirty stays set, so the next save() tries again with the values then in the table.
        return false;
    }
    m_dirty = false;
    m_failureLogged = false;
    return true;
}

bool writeFileAtomically(const std::string& directory, const std::string& path, const std::string& text,
                         std::string& failure) {
    // Sits beside the target so that the rename stays within one file system, where it can replace
    // the file in a single step.
    const std::string temporary = path + ".tmp";

    // A stale temporary from a crash is removed; O_EXCL|O_NOFOLLOW then refuses anything that
    // appears in its place, so a planted link can never redirect the write.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        failure = "cannot remove " + temporary + ": " + errorText(errno);
        return false;
    }
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = "cannot create " + temporary + ": " + errorText(errno);
        return false;
    }
    auto abandon = [&](const std::string& what) {
        // The message is built first because close() and unlink() may overwrite errno.
        failure = what + ": " + errorText(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            // Interrupted before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return abandon("cannot write " + temporary);
        }
        // write() may take only part: after 60 of 100 bytes the next round sends the remaining 40.
        done += static_cast<std::size_t>(wrote);
    }
    // Must come before the rename, or a power cut could leave the real name on a file whose
    // contents never reached the disk.
    if (::fsync(fd) != 0) return abandon("cannot flush " + temporary);
    // Does not go through abandon(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        failure = "cannot close " + temporary + ": " + errorText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Until this succeeds the old file is untouched, and a reader finds either the old text or the
    // new, never a mixture.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = "cannot rename " + temporary + ": " + errorText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself survive a power cut; the file is already complete either way.
    int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened does not fail the save, since the new file is already in
    // place.
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

bool FilePreferences::writeFile(std::string& failure) const {
    return writeFileAtomically(m_directory, filePath(), formatPreferences(table()), failure);
}

std::string moveFileAside(const std::string& path) {
    for (int n = 1; n < 100; ++n) {
        std::string candidate = path + ".corrupt-" + std::to_string(n);
        // Returns the new path, or an empty string when the rename fails; later numbers are not
        // tried after a failure.
        if (!pathExists(candidate)) return ::rename(path.c_str(), candidate.c_str()) == 0 ? candidate : std::string();
    }
    return {};
}

// ---- Data directory ----------------------------------------------------------------------------

namespace {

// mkdir -p with mode 0700 for each directory it makes; existing ones are left as they are.
bool makeDirectories(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        // Grows one part at a time, so "/a/b" tries "/a" and then "/a/b".
        partial /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        // EEXIST also comes back when a plain file has the name, which is why the finished path is
        // checked after the loop.
        if (errno != EEXIST) {
            error = "cannot create " + partial.string() + ": " + errorText(errno);
            return false;
        }
    }
    struct stat info {};
    // stat() follows links, so a link to a directory is accepted.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path.string() + " is not a directory";
        return false;
    }
    return true;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and one set to nothing look the same to callers.
    return value ? std::string(value) : std::string();
}

std::string homeDirectory() {
    std::string home = environmentValue("HOME");
    if (!home.empty() && home.front() == '/') return home;
    // HOME unset or relative: fall back to the account database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r() returns 0 with `found` null when the user has no entry. The strings it finds
    // lie in `buffer`, so the path is copied into the returned string before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

namespace {

// The base directory rules for one kind of user directory: the override, else $VARIABLE/hushmoor
// when it is absolute, else $HOME/FALLBACK/hushmoor.
DataDirectory findUserDirectory(std::string_view overridePath, const char* variable, const char* fallback) {
    DataDirectory result;
    std::filesystem::path path;
    if (!overridePath.empty()) {
        std::error_code failed;
        // Resolved against the current directory now, so a later change of directory does not move
        // it. An override is used as given, with no "hushmoor" added.
        path = std::filesystem::absolute(std::filesystem::path(overridePath), failed);
        if (failed) {
            result.error = "cannot resolve " + std::string(overridePath) + ": " + failed.message();
            return result;
        }
    } else {
        // A relative base directory is invalid and ignored.
        std::string base = environmentValue(variable);
        if (base.empty() || base.front() != '/') {
            std::string home = homeDirectory();
            if (home.empty()) {
                result.error = std::string("no home directory (HOME is not set) and no ") + variable;
                return result;
            }
            // With HOME=/home/u and the fallback ".config", the result is
            // /home/u/.config/hushmoor.
            base = home + "/" + fallback;
        }
        path = std::filesystem::path(base) / "hushmoor";
    }
    // "a/b/" and "a/b" name the same directory; keep the form without the trailing slash.
    path = path.lexically_normal();
    // A trailing slash leaves the path without a filename, and parent_path() then drops the slash.
    // The root has no relative part and stays "/".
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    std::string error;
    if (!makeDirectories(path, error)) {
        // On failure `path` stays empty and `error` says why.
        result.error = error;
        return result;
    }
    result.path = path.string();
    return result;
}

}  // namespace

DataDirectory findDataDirectory(std::string_view overridePath) {
    return findUserDirectory(overridePath, "XDG_DATA_HOME", ".local/share");
}

DataDirectory findStateDirectory(std::string_view overridePath) {
    return findUserDirectory(overridePath, "XDG_STATE_HOME", ".local/state");
}

DataDirectory findConfigDirectory(std::string_view overridePath) {
    return findUserDirectory(overridePath, "XDG_CONFIG_HOME", ".config");
}

DataDirectory findCacheDirectory(std::string_view overridePath) {
    return findUserDirectory(overridePath, "XDG_CACHE_HOME", ".cache");
}

// ---- Process-wide store ------------------------------------------------------------------------

namespace {
std::unique_ptr<PreferenceStore>& installedStore() {
    // Starts as a memory store, so preferences() has something to return before setPreferences()
    // is called; those values are not written to disk.
    static std::unique_ptr<PreferenceStore> store = std::make_unique<MemoryPreferences>();
    return store;
}
}  // namespace

PreferenceStore& preferences() {
    return *installedStore();
}

void setPreferences(std::unique_ptr<PreferenceStore> store) {
    // A null argument installs a fresh, empty memory store. The old store is destroyed here, so
    // references got earlier from preferences() are no longer valid, and values are not carried
    // over to the new one.
    installedStore() = store ? std::move(store) : std::make_unique<MemoryPreferences>();
}

}  // namespace hm
