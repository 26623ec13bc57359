// hushmoor-sim: the game without a window or sound device, for scenario scripts, checks and bots.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/ContentScenes.h"
#include "front_end/Game.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/web/WebRequest.h"
#include "player/ScenarioPlayer.h"

namespace {

void printHelp() {
    std::puts(
        "usage: hushmoor-sim [options] SCRIPT...\n"
        "Runs scenario scripts headless, each in a fresh process state, and ends with 'N passed, M failed'.\n"
        "Exit 0 when every check passes, 1 when a check fails, 2 for a script or content error.\n"
        "\n"
        "options:\n"
        "  --frame-time S    seconds per simulated frame (default 0.0166667)\n"
        "  --seed N          the random source's seed before each script (default 1)\n"
        "  --data-dir DIR    keep preferences in DIR (default: in memory, nothing on disk)\n"
        "  --content DIR     scene data folder (default: the source tree's content/)\n"
        "  --check-content   build every scene of the build list, report each error, exit 0 only if all build\n"
        "  --quiet           no log lines on stderr\n"
        "  --help            this text");
}

}  // namespace

int main(int argc, char** argv) {
    hm::ScenarioOptions options;
    std::string contentDir = hm::defaultContentDirectory();
    std::vector<std::string> scripts;
    bool checkContent = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hushmoor-sim: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        } else if (a == "--frame-time") {
            options.frameTime = std::atof(value("--frame-time").c_str());
            if (!(options.frameTime > 0 && options.frameTime < 1)) {
                std::fprintf(stderr, "hushmoor-sim: --frame-time must be between 0 and 1 second\n");
                return 2;
            }
        } else if (a == "--seed") {
            options.seed = std::strtoull(value("--seed").c_str(), nullptr, 10);
        } else if (a == "--data-dir") {
            auto dir = hm::findDataDirectory(value("--data-dir"));
            if (!dir.error.empty()) {
                std::fprintf(stderr, "hushmoor-sim: %s\n", dir.error.c_str());
                return 2;
            }
            options.dataDir = dir.path;
        } else if (a == "--content") {
            contentDir = value("--content");
        } else if (a == "--check-content") {
            checkContent = true;
        } else if (a == "--quiet") {
            hm::setLogToStderr(false);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "hushmoor-sim: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else {
            scripts.push_back(a);
        }
    }
    if (checkContent) {
        std::vector<std::string> messages;
        bool ok;
        {
            // The game's types and clips must be known for scene data to name them.
            hm::Engine engine;
            std::string error;
            ok = hm::setUpGame(engine, contentDir, error) != nullptr;
            if (!ok) messages.push_back(error);
        }
        ok = hm::checkAllContent(contentDir, messages) && ok;
        for (auto& m : messages) std::printf("%s\n", m.c_str());
        std::printf(ok ? "content: every scene builds\n" : "content: %zu problem(s)\n", messages.size());
        if (!ok || scripts.empty()) return ok ? 0 : 2;
    }
    if (scripts.empty()) {
        printHelp();
        return 2;
    }

    // Headless runs never go out to the network: every web request fails at once, the same way
    // each time, so runs repeat (the remote switch then leaves its flag as it is).
    hm::WebClient::instance().setTransport(std::make_unique<hm::CannedWebTransport>());

    hm::ScenarioGame game;
    bool setUpFailed = false;
    game.setUp = [&](hm::Engine& engine) -> std::shared_ptr<void> {
        std::string error;
        std::shared_ptr<hm::GameServices> services = hm::setUpGame(engine, contentDir, error);
        if (!services) {
            std::fprintf(stderr, "hushmoor-sim: %s\n", error.c_str());
            setUpFailed = true;
        }
        return services;
    };
    game.goTo = hm::goTo;
    game.aim = hm::aim;
    hm::ScenarioRunner runner(options, game);
    int passed = 0, failed = 0;
    bool error = false;
    for (auto& s : scripts) {
        hm::ScenarioResult r = runner.runFile(s);
        passed += r.passed;
        failed += r.failed;
        error = error || r.scriptError || setUpFailed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    if (error) return 2;
    return failed ? 1 : 0;
}
