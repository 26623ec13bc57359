/*
 * Runs the built simulator as a separate process and checks its exit code and printed text. Each
 * test writes a throwaway content folder, adds scripts to it and builds a command line from the
 * two. Exit code 0 means that all checks passed, 1 that a check failed, and 2 that a script or the
 * content could not be used.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    // Stays -1 when the program could not be started or did not end by itself.
    int exitCode = -1;
    std::string output;
};

// Runs a program of the build with a shell-free argument list quoted by us (paths are our own).
ProgramRun runProgram(const std::string& commandLine) {
    ProgramRun r;
    // Error output is joined to normal output, so one string holds both. The line goes through a
    // shell, which is why callers put paths in single quotes; a path containing one would break
    // the command.
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (fgets(buf.data(), int(buf.size()), pipe)) r.output += buf.data();
    // pclose waits for the program and returns a packed status. The exit code may be taken from it
    // only after a normal exit, not after a signal.
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string buildDir() {
    const char* d = std::getenv("HM_BUILD_DIR");
    return d ? d : ".";
}

// A content folder with one small scene, so the program's own behaviour is what is tested.
struct TinyContent {
    // Each test its own folder: ctest runs them side by side.
    fs::path root = fs::path(::testing::TempDir()) /
                    ("hm-sim-" + std::to_string(::getpid()) + "-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Needs a running test, because the folder takes its name from it. Leftovers go first, since
    // an earlier process may have had the same number.
    TinyContent() {
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        // The game's shared tables, which set-up reads before any scene.
        for (const char* shared : {"sounds.toml", "texts.toml"})
            if (fs::exists(fs::path(HM_SOURCE_DIR) / "content" / shared))
                fs::copy_file(fs::path(HM_SOURCE_DIR) / "content" / shared, root / shared);
        write("build.toml", "scenes = [\"Room\"]\n");
        write("scenes/Room.toml", "[[object]]\nname = \"Lamp\"\nposition = [1, 2, 3]\n");
    }
    ~TinyContent() { fs::remove_all(root); }
    // The stream is a temporary, so the file is written out and closed before the next statement
    // can start the program. The folder must already exist.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    std::string sim(const std::string& args) const {
        return buildDir() + "/hushmoor-sim --quiet --content '" + root.string() + "' " + args;
    }
};

}  // namespace

TEST(SimProgramTest, ReportsFailedChecksWithTheLineAndEndsWithTheCounts) {
    TinyContent c;
    c.write("pass.hms", "load Room\nexpect Lamp.y == 2\n");
    c.write("fail.hms", "load Room\nexpect Lamp.x == 5\nexpect Lamp.active == true\n");
    ProgramRun ok = runProgram(c.sim("'" + (c.root / "pass.hms").string() + "'"));
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(ok.output.find("1 passed, 0 failed\n"), std::string::npos) << ok.output;

    ProgramRun bad = runProgram(c.sim("'" + (c.root / "pass.hms").string() + "' '" + (c.root / "fail.hms").string() + "'"));
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_NE(bad.output.find("fail.hms:2: expect Lamp.x ==: expected 5, actual 1"), std::string::npos) << bad.output;
    // The counts cover both scripts: one pass from the first, then one pass and one failure from
    // the second.
    EXPECT_NE(bad.output.find("2 passed, 1 failed\n"), std::string::npos) << bad.output;
}

TEST(SimProgramTest, ScriptAndContentErrorsExitWithTwo) {
    TinyContent c;
    c.write("typo.hms", "load Room\nexpekt Lamp.y == 2\n");
    ProgramRun typo = runProgram(c.sim("'" + (c.root / "typo.hms").string() + "'"));
    EXPECT_EQ(typo.exitCode, 2) << typo.output;
    EXPECT_NE(typo.output.find("typo.hms:2: unknown command"), std::string::npos) << typo.output;

    // Replaces the good scene. The unknown component is on the third line, the one the message has
    // to name.
    c.write("scenes/Room.toml", "[[object]]\nname = \"Lamp\"\n[object.NoSuchComponent]\n");
    ProgramRun broken = runProgram(c.sim("'" + (c.root / "typo.hms").string() + "'"));
    EXPECT_EQ(broken.exitCode, 2) << broken.output;
    EXPECT_NE(broken.output.find("Room.toml:3"), std::string::npos) << broken.output;

    // No script is given here, so the content check has to find the mistake by itself.
    ProgramRun check = runProgram(c.sim("--check-content"));
    EXPECT_EQ(check.exitCode, 2) << check.output;
    EXPECT_NE(check.output.find("NoSuchComponent"), std::string::npos) << check.output;
}
