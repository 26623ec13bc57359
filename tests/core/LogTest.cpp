/*
 * Starts and restarts the log in a temporary folder and reads back the files it leaves. SetUp
 * clears the folder and turns stderr off; TearDown stops the log first, then deletes the folder
 * and turns stderr on again for the tests that follow.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

struct LogFileTest : ::testing::Test {
    // Process id and test name together keep parallel runs, and the tests within one run, out of
    // each other's folders.
    fs::path dir =
        fs::path(::testing::TempDir()) / ("hm-log-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        setLogToStderr(false);
    }
    void TearDown() override {
        stopLogFile();
        fs::remove_all(dir);
        setLogToStderr(true);
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static unsigned modeOf(const fs::path& file) {
        // Zeroed, so a failed lstat gives mode 0, which none of the checks accepts. lstat reports
        // on a link itself, not on its target.
        struct stat info {};
        ::lstat(file.c_str(), &info);
        return info.st_mode & 0777;
    }
};

TEST_F(LogFileTest, EachRunStartsAfreshAndKeepsTheLastOne) {
    std::string error;
    ASSERT_TRUE(startLogFile(dir.string(), "Hushmoor 1.2.3", error)) << error;
    logLine("first run");
    ASSERT_TRUE(startLogFile(dir.string(), "Hushmoor 1.2.3", error)) << error;
    logLine("second run");
    // Each start moves log.txt to log.1.txt, so the third one drops the first run. The log is
    // still open during these reads, so lines must reach the file as they are logged.
    EXPECT_EQ(read(dir / "log.1.txt"), "Hushmoor 1.2.3\nfirst run\n");
    EXPECT_EQ(read(dir / "log.txt"), "Hushmoor 1.2.3\nsecond run\n");
    ASSERT_TRUE(startLogFile(dir.string(), "Hushmoor 1.2.3", error)) << error;
    logLine("third run");
    // One run back is kept, no more.
    EXPECT_EQ(read(dir / "log.1.txt"), "Hushmoor 1.2.3\nsecond run\n");
    EXPECT_FALSE(fs::exists(dir / "log.2.txt"));
    EXPECT_EQ(modeOf(dir / "log.txt"), 0600u);
}

TEST_F(LogFileTest, ALinkInThePlaceOfTheLogIsMovedAsideNotFollowed) {
    const fs::path target = dir / "elsewhere.txt";
    std::ofstream(target) << "not the log's\n";
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, dir / "log.txt");
    std::string error;
    ASSERT_TRUE(startLogFile(dir.string(), "Hushmoor", error)) << error;
    logLine("a line");
    // The link's target must keep both its text and its 0644 mode; writing to log.txt through the
    // link would have changed the text.
    EXPECT_EQ(read(target), "not the log's\n");
    EXPECT_EQ(modeOf(target), 0644u);
    EXPECT_FALSE(fs::is_symlink(dir / "log.txt"));
    EXPECT_EQ(read(dir / "log.txt"), "Hushmoor\na line\n");
    EXPECT_EQ(modeOf(dir / "log.txt"), 0600u);
}

TEST_F(LogFileTest, AFolderThatCannotHoldTheLogIsReported) {
    std::string error;
    EXPECT_FALSE(startLogFile((dir / "missing").string(), "Hushmoor", error));
    EXPECT_NE(error.find("missing/log.txt"), std::string::npos) << error;
    // Lines still go to the tests' record.
    clearLoggedLines();
    logLine("kept");
    ASSERT_FALSE(loggedLines().empty());
    EXPECT_EQ(loggedLines().back(), "kept");
}

}  // namespace
}  // namespace hm
