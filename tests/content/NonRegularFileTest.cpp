#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "front_end/TextTable.h"
#include "platform/audio/SoundRecipes.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/ScenarioRunner.h"
#include "tests/content/ContentTestSupport.h"

namespace hm::content_test {
namespace {

using NonRegularFile = ContentFolder;

// Runs a load that should refuse the named pipe at path at once. Should it wait on the pipe
// instead, a writer comes after a while and ends the wait, so the test fails rather than hangs.
bool refusedWithoutWaiting(const std::string& path, const std::function<bool()>& load) {
    auto result = std::async(std::launch::async, load);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return !result.get();
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    result.wait();
    return false;
}

TEST_F(NonRegularFile, ANamedPipeIsRefusedWithoutWaitingWhereverTheGameReadsAFile) {
    setLogToStderr(false);
    struct Case {
        const char* what;
        const char* file;  // in the content folder
        std::function<bool(const std::string& path)> load;
    };
    const Case cases[] = {
        {"preferences", "data/prefs.txt",
         [](const std::string& path) {
             FilePreferences prefs(path.substr(0, path.rfind('/')));
             // Started with defaults, the pipe set aside.
             return prefs.hasKey("LevelCompleted") || ::access(path.c_str(), F_OK) == 0;
         }},
        {"sound recipes", "sounds.toml", [](const std::string& path) { return SoundLibrary().loadFile(path); }},
        {"texts", "texts.toml",
         [](const std::string& path) {
             std::string error;
             return TextTable().loadFile(path, error);
         }},
        {"a scene", "scenes/Test.toml",
         [this](const std::string&) {
             Scene scene("Test", 0);
             return build(scene);
         }},
        {"a scenario script", "script.hms",
         [](const std::string& path) {
             ScenarioOptions options;
             options.echoPrints = false;
             return !ScenarioRunner(options, {}).runFile(path).scriptError;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = root() + "/" + c.file;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_TRUE(refusedWithoutWaiting(path, [&] { return c.load(path); }));
    }
    setLogToStderr(true);
}

}  // namespace
}  // namespace hm::content_test
