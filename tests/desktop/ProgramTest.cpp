/*
 * Runs the built game through a shell with its display variables removed, then checks the exit
 * code and everything it printed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// When the pipe can't be opened, exitCode keeps the caller's value, which is why the test starts
// it at -1.
std::string runCapturing(const std::string& commandLine, int& exitCode) {
    std::string out;
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    while (fgets(buf.data(), int(buf.size()), pipe)) out += buf.data();
    int status = pclose(pipe);
    // Only a normal exit carries a code; an end by signal gives -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}
}  // namespace

TEST(GameProgramTest, WithoutADisplayItSaysSoInOneLineAndExitsWithTwo) {
    const char* dir = std::getenv("HM_BUILD_DIR");
    std::string program = std::string(dir ? dir : ".") + "/hushmoor";
    int code = -1;
    // Per process: other runs of the suite on this machine share the temporary folder.
    const std::string data = ::testing::TempDir() + "/hm-nodisplay-" + std::to_string(::getpid());
    // SDL_VIDEODRIVER goes too, so a driver picked in the caller's environment can't replace the
    // missing display.
    std::string out = runCapturing(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + program + "' --data-dir '" + data + "'",
        code);
    std::filesystem::remove_all(data);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out, "hushmoor: no display to open a window on; for headless runs use hushmoor-sim\n");
}
