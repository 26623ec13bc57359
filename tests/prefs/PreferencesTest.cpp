/*
 * Checks the key-value preference stores, in memory and on file, then the lookup of the folders
 * they live in, and last the store shared by the whole process. The file tests mostly write
 * through one store and read through a second one on the same directory, so that what they compare
 * has really been on disk. Log lines are counted to show that a problem is reported once.
 * Environment variables and directory modes are changed along the way, and the fixtures put them
 * back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so contents can be compared exactly. A file that cannot
// be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces earlier content. The stream closes on return, so the text is in the file before a store
// opens it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Counts lines, not occurrences: a line that holds the word twice adds one.
std::size_t linesContaining(std::string_view word) {
    const auto& lines = loggedLines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(word) != std::string::npos; });
}

// A fresh directory per test, removed afterwards (its mode restored first).
class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique ending, so the pattern
        // has to be a modifiable string, and it holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "hm-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        setLogToStderr(false);
        clearLoggedLines();
    }
    void TearDown() override {
        ::chmod(directory.c_str(), 0700);
        // With an error code, a failed cleanup does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(directory, ignored);
        setLogToStderr(true);
    }
    fs::path file() const { return directory / FilePreferences::fileName; }

    fs::path directory;
};

// ---- Both backends -----------------------------------------------------------------------------

struct Backend {
    const char* name;
    // Takes the test's directory so that both kinds are made by the same call; the memory store
    // has no use for it.
    std::function<std::unique_ptr<PreferenceStore>(const fs::path&)> make;
};

const Backend backends[] = {
    {"memory", [](const fs::path&) { return std::make_unique<MemoryPreferences>(); }},
    {"file", [](const fs::path& dir) { return std::make_unique<FilePreferences>(dir.string()); }},
};

TEST_F(PreferencesTest, AbsentKeysAndTypeMismatchReadZero) {
    for (const auto& backend : backends) {
        SCOPED_TRACE(backend.name);
        auto store = backend.make(directory);
        // Zero is also a legal stored value, so hasKey is what tells an absent key from one that
        // holds 0.
        EXPECT_EQ(store->getInt("Missing"), 0);
        EXPECT_EQ(store->getFloat("Missing"), 0.0f);
        EXPECT_FALSE(store->hasKey("Missing"));

        store->setInt("Level", 7);
        store->setFloat("Volume", 0.25f);
        EXPECT_EQ(store->getInt("Level"), 7);
        // Types are not converted: the int 7 read as a float gives 0, not 7.
        EXPECT_EQ(store->getFloat("Level"), 0.0f);
        EXPECT_EQ(store->getFloat("Volume"), 0.25f);
        EXPECT_EQ(store->getInt("Volume"), 0);

        // Writing the other type replaces the value and its type.
        store->setFloat("Level", 2.5f);
        EXPECT_EQ(store->getInt("Level"), 0);
        EXPECT_EQ(store->getFloat("Level"), 2.5f);

        store->deleteKey("Level");
        EXPECT_FALSE(store->hasKey("Level"));
        EXPECT_TRUE(store->hasKey("Volume"));
        store->deleteAll();
        EXPECT_FALSE(store->hasKey("Volume"));

        // No line of the file could hold an empty key, so no backend takes one.
        store->setInt("", 3);
        EXPECT_FALSE(store->hasKey(""));
    }
}

// ---- File backend ------------------------------------------------------------------------------

TEST_F(PreferencesTest, ValuesSurviveAReloadBitForBit) {
    const int ints[] = {0, 1, -1, 123456, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // Values that a text format loses easily: 0.1 and a third have no exact binary form, the sign
    // of -0.0 is invisible to ==, and the smallest denormal is easily flushed to zero. 16777217 is
    // 2^24 + 1, which a float cannot hold, so the literal itself is already 16777216.
    const float floats[] = {0.1f,
                            -0.0f,
                            -273.15f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            16777217.0f,
                            std::numeric_limits<float>::infinity()};
    {
        FilePreferences store(directory.string());
        for (std::size_t i = 0; i < std::size(ints); ++i) store.setInt("int" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < std::size(floats); ++i)
            store.setFloat("float" + std::to_string(i), floats[i]);
        // Each set is saved at once by default, so nothing is pending even before the store is
        // destroyed.
        EXPECT_FALSE(store.hasUnsavedChanges());
    }
    FilePreferences reloaded(directory.string());
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(reloaded.getInt("int" + std::to_string(i)), ints[i]) << i;
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        float back = reloaded.getFloat("float" + std::to_string(i));
        // The bits are compared because == would accept 0.0 in place of -0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(floats[i]))
            << floats[i] << " came back as " << back;
    }
    EXPECT_EQ(linesContaining("preferences"), 0u);
}

TEST_F(PreferencesTest, KeysThatWouldBreakALineRoundTrip) {
    // Spaces, tabs and line ends separate the parts of a line, # starts a comment and % starts an
    // escape. The last key needs its length of 8 given, or the string would end at the NUL after
    // three characters.
    const std::string keys[] = {"two words", "tab\there", "new\nline", "100%",
                                "#first",    "ünïcode",   "a\rb",      std::string("nul\0byte", 8)};
    {
        FilePreferences store(directory.string());
        int n = 1;
        for (const auto& key : keys) store.setInt(key, n++);
    }
    FilePreferences reloaded(directory.string());
    int n = 1;
    // The values run from 1 to 8, so two keys that were escaped to the same text would show up as
    // a wrong number here.
    for (const auto& key : keys) EXPECT_EQ(reloaded.getInt(key), n++) << key;
    EXPECT_EQ(reloaded.table().size(), std::size(keys));
    EXPECT_EQ(linesContaining("preferences"), 0u);
}

TEST_F(PreferencesTest, ReadsAHandWrittenFile) {
    writeFile(file(),
              "# comment\n\nint Level 3\r\nfloat   Volume\t0.5\nint Level 4\nfloat With%20Space -1e3\n");
    FilePreferences store(directory.string());
    EXPECT_EQ(store.getInt("Level"), 4);  // the later line wins
    EXPECT_EQ(store.getFloat("Volume"), 0.5f);
    EXPECT_EQ(store.getFloat("With Space"), -1000.0f);
    // Four value lines give three entries, because Level appears twice.
    EXPECT_EQ(store.table().size(), 3u);
    // Odd spacing, CRLF line ends and blank lines are accepted, so the file is not treated as
    // corrupt.
    EXPECT_FALSE(fs::exists(directory / "prefs.txt.corrupt-1"));
}

struct CorruptCase {
    const char* name;
    // A std::string, not a plain pointer, because one of the cases contains NUL bytes.
    std::string text;
};

TEST_F(PreferencesTest, CorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    std::string huge;
    // Each added line is valid, and the text's growing length makes its key unique, so size alone
    // is the reason to reject this file.
    while (huge.size() <= FilePreferences::maxFileBytes)
        huge += "int Key" + std::to_string(huge.size()) + " 1\n";
    // One bad line rejects the whole file: Level 3 and Volume 0.5 around the broken Lives line
    // must not be loaded either. In the binary case the literal is split after \x7f because E is a
    // hex digit and would become part of the escape.
    const CorruptCase cases[] = {
        {"garbage", "this is not a preferences file\n"},
        {"one bad line among good ones", "int Level 3\nint Lives three\nfloat Volume 0.5\n"},
        {"unknown type", "double Volume 0.5\n"},
        {"int out of range", "int Level 99999999999\n"},
        {"trailing text after a number", "float Volume 0.5x\n"},
        {"bad escape in a key", "int Bad%zz 1\n"},
        {"binary bytes", std::string("\x7f"
                                     "ELF\x02\x01\x01\0\0\0int A 1\n",
                                     16)},
        {"larger than the limit", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case makes the copy's number start at 1 again.
        fs::remove_all(directory);
        fs::create_directory(directory);
        writeFile(file(), c.text);
        clearLoggedLines();

        FilePreferences store(directory.string());
        EXPECT_TRUE(store.table().empty());
        EXPECT_EQ(linesContaining("prefs.txt.corrupt-1"), 1u);
        // Together with the check above this means that the one line logged is the one that names
        // the copy.
        EXPECT_EQ(loggedLines().size(), 1u);
        // The copy holds the same bytes, so a user can still repair the file by hand.
        EXPECT_EQ(readFile(directory / "prefs.txt.corrupt-1"), c.text);
        EXPECT_FALSE(fs::exists(file()));

        // The store works normally afterwards.
        store.setInt("Level", 2);
        // Read through a second store, which shows that the value reached the disk and not just
        // the first store's memory.
        EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 2);
    }
}

TEST_F(PreferencesTest, EarlierCorruptCopiesAreKept) {
    writeFile(file(), "first bad\n");
    // Constructing a store is enough to load the file and set it aside; the temporary is gone by
    // the next line.
    FilePreferences{directory.string()};
    writeFile(file(), "second bad\n");
    FilePreferences{directory.string()};
    EXPECT_EQ(readFile(directory / "prefs.txt.corrupt-1"), "first bad\n");
    EXPECT_EQ(readFile(directory / "prefs.txt.corrupt-2"), "second bad\n");
}

TEST_F(PreferencesTest, UnreadableFileIsSetAside) {
    // A directory where the file should be cannot be read as one, even by root.
    fs::create_directory(file());
    FilePreferences store(directory.string());
    // The directory itself was renamed, which leaves its old path free for the file saved below.
    EXPECT_TRUE(fs::is_directory(directory / "prefs.txt.corrupt-1"));
    EXPECT_EQ(linesContaining("corrupt-1"), 1u);
    store.setInt("Level", 1);
    EXPECT_TRUE(fs::is_regular_file(file()));
}

// Makes every later write into the directory fail. Root ignores a read-only mode, so then the
// temporary file's path is taken by a directory instead.
class WriteBlocker {
  public:
    // Goes read-only first and then tests whether that has any effect. If a probe file can still
    // be created, the mode is restored and the temporary path is blocked instead.
    explicit WriteBlocker(const fs::path& directory) : m_directory(directory) {
        ::chmod(directory.c_str(), 0500);
        fs::path probe = directory / "probe";
        if (std::ofstream(probe).good()) {
            fs::remove(probe);
            ::chmod(directory.c_str(), 0700);
            // The same name with .tmp added, where a save puts its temporary file; a directory
            // there cannot be opened for writing.
            m_temporaryBlock = directory / (std::string(FilePreferences::fileName) + ".tmp");
            fs::create_directory(*m_temporaryBlock);
        }
    }
    // Undoes whichever block was used. It runs at the end of the scope, even when an assertion
    // leaves the test early, so later saves and the teardown find a writable directory.
    ~WriteBlocker() {
        if (m_temporaryBlock) fs::remove_all(*m_temporaryBlock);
        ::chmod(m_directory.c_str(), 0700);
    }

  private:
    fs::path m_directory;
    // Empty when the read-only mode alone is enough.
    std::optional<fs::path> m_temporaryBlock;
};

TEST_F(PreferencesTest, FailedWriteKeepsTheOldFileAndLogsOnce) {
    FilePreferences store(directory.string());
    store.setInt("Level", 5);
    store.setFloat("Volume", 0.75f);
    const std::string before = readFile(file());
    clearLoggedLines();
    {
        WriteBlocker blocked(directory);
        // Setters do not report a failed save. The new value counts in memory at once and stays
        // pending for the next attempt.
        store.setInt("Level", 6);
        store.setInt("Level", 7);
        store.setFloat("Volume", 0.5f);
        EXPECT_FALSE(store.save());
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(readFile(file()), before);
        // Three setters and one explicit save have failed by now, yet there is one line for the
        // whole run of failures.
        EXPECT_EQ(linesContaining("could not save"), 1u);
        EXPECT_EQ(store.getInt("Level"), 7);
        EXPECT_EQ(store.getFloat("Volume"), 0.5f);
    }
    // Writable again: the pending values go out, and a later failure is worth a new line.
    EXPECT_TRUE(store.save());
    // The file has 7, the last value set while blocked; 6 was replaced before it could be written.
    EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 7);
    {
        WriteBlocker blocked(directory);
        store.setInt("Level", 8);
        // The successful save in between ended the first run of failures. The log was not cleared,
        // so the total is now two.
        EXPECT_EQ(linesContaining("could not save"), 2u);
    }
    // The blocker is gone, but that alone writes nothing: 8 is still pending in the store and the
    // file keeps 7.
    EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 7);
}

TEST_F(PreferencesTest, SavingUnchangedDataDoesNotWrite) {
    FilePreferences store(directory.string());
    store.setInt("Level", 5);
    store.setFloat("Volume", 0.5f);
    // Set up after the two values have been saved, so what follows is measured against a file that
    // already matches the store.
    WriteBlocker blocked(directory);
    // Any write would fail now, so success shows that none was tried.
    store.setInt("Level", 5);
    store.setFloat("Volume", 0.5f);
    // Removing a key that is not there changes nothing, so it must not cause a write either.
    store.deleteKey("Missing");
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(store.save());
    EXPECT_EQ(linesContaining("could not save"), 0u);
    // Same number, other sign: a real change.
    store.setFloat("Volume", 0.0f);
    store.setFloat("Other", 0.0f);
    store.setFloat("Other", -0.0f);
    // The block is still in place, so real changes cannot be written and remain pending.
    EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST_F(PreferencesTest, WithoutAutoSaveChangesWaitForSave) {
    {
        FilePreferences store(directory.string());
        store.setAutoSave(false);
        store.setInt("Level", 9);
        // Without automatic saving not even the file is created until save is called.
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_TRUE(store.save());
        EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 9);
        store.setInt("Level", 10);
        // The second store sees what is on disk, still 9, while the first one already holds 10.
        EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 9);
    }
    // Leaving scope wrote the pending change.
    EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 10);
}

TEST_F(PreferencesTest, DeleteAllReachesTheFile) {
    {
        FilePreferences store(directory.string());
        store.setInt("Level", 3);
        store.deleteAll();
    }
    // Had the deletion stayed in memory, Level 3 would come back from the file here.
    EXPECT_TRUE(FilePreferences(directory.string()).table().empty());
}

// ---- Data directory ----------------------------------------------------------------------------

class DataDirectoryTest : public PreferencesTest {
  protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // each can be restored as it was.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        PreferencesTest::TearDown();
    }
    static void setOrUnset(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
    // The struct starts zeroed, so a path that cannot be read gives 0.
    static unsigned modeOf(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DataDirectoryTest, FollowsTheBaseDirectoryRules) {
    const std::string home = (directory / "home").string();
    const std::string xdg = (directory / "xdg" / "data").string();
    struct Case {
        const char* name;
        std::optional<std::string> xdgValue;
        std::string overridePath;
        std::string expected;
    };
    // An absolute XDG_DATA_HOME is used, while an unset, empty or relative one falls back to
    // .local/share under HOME. An override beats both, is taken without the program's own folder
    // name added, and loses its trailing slash: given/dir/ becomes given/dir.
    const Case cases[] = {
        {"XDG_DATA_HOME set", xdg, "", xdg + "/hushmoor"},
        {"XDG_DATA_HOME unset", std::nullopt, "", home + "/.local/share/hushmoor"},
        {"XDG_DATA_HOME empty", std::string(), "", home + "/.local/share/hushmoor"},
        {"XDG_DATA_HOME relative is ignored", std::string("relative/data"), "",
         home + "/.local/share/hushmoor"},
        {"override wins", xdg, (directory / "given" / "dir/").string(),
         (directory / "given" / "dir").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are removed so that each case has to create its directories anew; otherwise
        // the mode checks could pass on ones left by an earlier case.
        fs::remove_all(home);
        fs::remove_all(directory / "xdg");
        fs::create_directory(home);
        ::setenv("HOME", home.c_str(), 1);
        setOrUnset("XDG_DATA_HOME", c.xdgValue);

        DataDirectory found = findDataDirectory(c.overridePath);
        ASSERT_TRUE(found.ok()) << found.error;
        EXPECT_EQ(found.path, c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        EXPECT_EQ(modeOf(c.expected), 0700u);
        // Directories made on the way are private too.
        EXPECT_EQ(modeOf(fs::path(c.expected).parent_path()), 0700u);
        // Asking again finds the same, existing directory.
        EXPECT_EQ(findDataDirectory(c.overridePath).path, c.expected);
    }
}

TEST_F(DataDirectoryTest, TheLogsFolderFollowsTheStateRules) {
    const fs::path home = directory / "home";
    fs::create_directory(home);
    ::setenv("HOME", home.c_str(), 1);
    setOrUnset("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(findStateDirectory().path, (home / ".local/state/hushmoor").string());
    // A relative value is ignored, so the answer is the same as for an unset variable.
    setOrUnset("XDG_STATE_HOME", std::string("relative"));
    EXPECT_EQ(findStateDirectory().path, (home / ".local/state/hushmoor").string());
    setOrUnset("XDG_STATE_HOME", (directory / "state").string());
    DataDirectory found = findStateDirectory();
    EXPECT_EQ(found.path, (directory / "state/hushmoor").string());
    EXPECT_EQ(modeOf(found.path), 0700u);
    // An override is the final path here as well, with nothing appended.
    EXPECT_EQ(findStateDirectory((directory / "given").string()).path, (directory / "given").string());
}

TEST_F(DataDirectoryTest, ExistingDirectoryKeepsItsMode) {
    const fs::path given = directory / "shared";
    // The mode is then set explicitly, because the one a new directory gets depends on the umask.
    fs::create_directory(given);
    ::chmod(given.c_str(), 0755);
    DataDirectory found = findDataDirectory(given.string());
    ASSERT_TRUE(found.ok()) << found.error;
    // Private mode is for directories the lookup makes itself. One that was already there, perhaps
    // shared on purpose, keeps 0755.
    EXPECT_EQ(modeOf(given), 0755u);
}

TEST_F(DataDirectoryTest, ReportsWhatCannotBeMade) {
    // No directory can be made below a plain file, not even by root, so this failure does not
    // depend on who runs the test.
    writeFile(directory / "plain-file", "x");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (directory / "plain-file").c_str(), 1);
    DataDirectory found = findDataDirectory();
    EXPECT_FALSE(found.ok());
    EXPECT_TRUE(found.path.empty());
    // The message has to name the path at fault, or the user could not tell which setting to
    // correct.
    EXPECT_NE(found.error.find("plain-file"), std::string::npos) << found.error;

    found = findDataDirectory((directory / "plain-file").string());
    EXPECT_FALSE(found.ok());
}

// ---- Process-wide store ------------------------------------------------------------------------

TEST_F(PreferencesTest, ProcessWideStoreCanBeReplaced) {
    // Starts from a known state: with no store set, preferences() supplies one in memory, as the
    // type check at the end confirms.
    setPreferences(nullptr);
    preferences().setInt("Level", 4);
    EXPECT_EQ(preferences().getInt("Level"), 4);

    setPreferences(std::make_unique<FilePreferences>(directory.string()));
    // The file store starts from its own directory; the 4 held in memory is not carried over.
    EXPECT_FALSE(preferences().hasKey("Level"));
    preferences().setInt("Level", 11);
    EXPECT_EQ(FilePreferences(directory.string()).getInt("Level"), 11);

    setPreferences(nullptr);
    // typeid gives the dynamic type only for an expression of a polymorphic class, so it is
    // applied to a reference and not to a pointer.
    const PreferenceStore& store = preferences();
    EXPECT_EQ(typeid(store), typeid(MemoryPreferences));
    // The memory store is a new one: neither the earlier 4 nor the 11 from the file shows up in
    // it.
    EXPECT_FALSE(preferences().hasKey("Level"));
}

}  // namespace
}  // namespace hm
