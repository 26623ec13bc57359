/*
 * Checks where a program looks for its content and its fetch helper, using a throwaway install
 * tree in the temporary directory. The fixture derives the data and helper directories from the
 * program directory through build_layout's relative paths. Each test starts with an empty bin
 * directory and adds files step by step, asking again after each one, so the order of the steps is
 * part of what is tested.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app/ProgramPaths.h"
#include "platform/app/Version.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// An install tree outside the build directory: usr/bin, usr/share/hushmoor, usr/libexec/hushmoor.
struct InstallTree : ::testing::Test {
    // The process id and test name keep tests that run at the same time out of each other's trees.
    fs::path root =
        fs::path(::testing::TempDir()) / ("hm-paths-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path bin = root / "usr/bin";
    // Members are initialised in the order declared, so root and bin must stay above this.
    // Normalising works on the text alone, so the directories need not exist yet.
    fs::path data = (bin / build_layout::dataFromPrograms()).lexically_normal();
    fs::path helpers = (bin / build_layout::helpersFromPrograms()).lexically_normal();

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(bin);
    }
    void TearDown() override { fs::remove_all(root); }
    static void touch(const fs::path& file, mode_t mode = 0644) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement. The mode is set afterwards
        // because the umask can alter the one a new file gets.
        std::ofstream(file) << "x";
        ::chmod(file.c_str(), mode);
    }
};

TEST_F(InstallTree, DataIsFoundBesideTheProgramAndNeverInTheSourceTreeFromOutsideTheBuild) {
    EXPECT_EQ(installedDataDirectory(bin.string()), data.string());
    // Nothing installed: the source tree is not looked at from here.
    EXPECT_EQ(findContentDirectory(bin.string()), "");
    touch(data / "build.toml");
    EXPECT_EQ(findContentDirectory(bin.string()), data.string());
    // A program of this build finds the source tree's content.
    EXPECT_EQ(findContentDirectory(std::string(build_layout::buildDirectory())),
              (fs::path(build_layout::sourceDirectory()) / "content").string());
}

TEST_F(InstallTree, TheHelperIsTheInstalledOneElseTheOneBesideThatRuns) {
    EXPECT_EQ(findFetchHelper(bin.string()), "");
    touch(bin / "hushmoor-fetch", 0644);  // not executable: not a helper
    EXPECT_EQ(findFetchHelper(bin.string()), "");
    ::chmod((bin / "hushmoor-fetch").c_str(), 0755);
    EXPECT_EQ(findFetchHelper(bin.string()), (bin / "hushmoor-fetch").string());
    // Both helpers are now present and executable, so this shows which one wins.
    touch(helpers / "hushmoor-fetch", 0755);
    EXPECT_EQ(findFetchHelper(bin.string()), (helpers / "hushmoor-fetch").string());
    EXPECT_EQ(findFetchHelper(""), "");
}

}  // namespace
}  // namespace hm
