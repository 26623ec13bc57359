// hushmoor-sim: the game without a window or sound device, for scenario scripts, checks and bots.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/ContentScenes.h"
#include "platform/app/CommandLine.h"
#include "front_end/Game.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/web/WebRequest.h"
#include "player/ScenarioPlayer.h"

int main(int argc, char** argv) {
    hm::ScenarioOptions options;
    std::string contentDir, dataDir;
    std::vector<std::string> scripts;
    bool checkContent = false;

    hm::CommandLine cli("hushmoor-sim", "[options] SCRIPT...",
                        "Runs scenario scripts headless, each in a fresh process state, and ends with 'N passed, M "
                        "failed'.\nExit 0 when every check passes, 1 when a check fails, 2 for a script, content or "
                        "usage error.");
    cli.number("--frame-time", "S", "seconds per simulated frame, above 0 and below 1 (default 0.0166667)",
               options.frameTime, 0, 1, true);
    cli.integer("--seed", "N", "the random source's seed before each script (default 1)", options.seed);
    cli.text("--data-dir", "DIR", "keep preferences in DIR (default: in memory, nothing on disk)", dataDir);
    cli.text("--content", "DIR", "scene data folder (default: the installed data, or the source tree's content/)",
             contentDir);
    cli.flag("--check-content", "build every scene of the build list, report each error, exit 0 only if all build",
             checkContent);
    cli.flag("--quiet", "no log lines on stderr", [] { hm::setLogToStderr(false); });
    cli.operands(scripts);
    if (auto exitCode = cli.parse(argc, argv)) return *exitCode;

    if (!dataDir.empty()) {
        auto dir = hm::findDataDirectory(dataDir);
        if (!dir.error.empty()) {
            std::fprintf(stderr, "hushmoor-sim: %s\n", dir.error.c_str());
            return 2;
        }
        options.dataDir = dir.path;
    }
    if (contentDir.empty()) contentDir = hm::defaultContentDirectory();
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
        std::fprintf(stderr, "hushmoor-sim: no script to run (see --help)\n");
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
