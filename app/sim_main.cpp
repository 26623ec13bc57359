// hushmoor-sim: the game without a window or sound device, for scenario scripts, checks and bots.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "bot/BotRun.h"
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
        "       hushmoor-sim --bot LEVEL|all [--seed N | --seeds FIRST-LAST] [--bot-time SECONDS]\n"
        "Runs scenario scripts headless, each in a fresh process state, and ends with 'N passed, M failed'.\n"
        "Exit 0 when every check passes, 1 when a check fails, 2 for a script or content error.\n"
        "With --bot a player bot plays the level (1 to 15, or all fifteen) through the player's own\n"
        "inputs and prints 'bot: level N seed S won|caught|timed-out after T s' (and, for several\n"
        "games, a table and the win count). Exit 0 only when it won every game.\n"
        "\n"
        "options:\n"
        "  --frame-time S    seconds per simulated frame (default 0.0166667)\n"
        "  --seed N          the random source's seed before each script (default 1)\n"
        "  --data-dir DIR    keep preferences in DIR (default: in memory, nothing on disk)\n"
        "  --content DIR     scene data folder (default: the source tree's content/)\n"
        "  --bot LEVEL|all   play a level (or all fifteen) with the player bot\n"
        "  --seeds A-B       with --bot: play each level once for every seed from A to B\n"
        "  --bot-time S      with --bot: game seconds before a game counts as timed out (default 600)\n"
        "  --bot-trace       with --bot: a line on stderr at every change of the bot's mind\n"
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
    std::vector<int> botLevels;
    uint64_t firstSeed = 1, lastSeed = 0;  // lastSeed 0: the one --seed
    double botTime = 600;
    bool botTrace = false;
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
        } else if (a == "--bot") {
            const std::string v = value("--bot");
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v == "all") {
                for (int l = 1; l <= 15; ++l) botLevels.push_back(l);
            } else if (!v.empty() && !*end && n >= 1 && n <= 15) {
                botLevels.push_back(int(n));
            } else {
                std::fprintf(stderr, "hushmoor-sim: --bot takes a level from 1 to 15, or all\n");
                return 2;
            }
        } else if (a == "--seeds") {
            const std::string v = value("--seeds");
            unsigned long long from = 0, to = 0;
            char rest = 0;
            if (std::sscanf(v.c_str(), "%llu-%llu%c", &from, &to, &rest) != 2 || to < from || to - from > 1000) {
                std::fprintf(stderr, "hushmoor-sim: --seeds takes a range FIRST-LAST, e.g. 1-6\n");
                return 2;
            }
            firstSeed = from;
            lastSeed = to;
        } else if (a == "--bot-trace") {
            botTrace = true;
        } else if (a == "--bot-time") {
            char* end = nullptr;
            const std::string v = value("--bot-time");
            botTime = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(botTime > 0 && botTime <= 86400)) {
                std::fprintf(stderr, "hushmoor-sim: --bot-time takes game seconds, more than 0\n");
                return 2;
            }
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
    // Headless runs never go out to the network: every web request fails at once, the same way
    // each time, so runs repeat (the remote switch then leaves its flag as it is).
    hm::WebClient::instance().setTransport(std::make_unique<hm::CannedWebTransport>());

    if (!botLevels.empty()) {
        if (!scripts.empty()) {
            std::fprintf(stderr, "hushmoor-sim: --bot plays levels; run scripts separately\n");
            return 2;
        }
        if (lastSeed == 0) firstSeed = lastSeed = options.seed;
        hm::BotRunOptions bot;
        bot.frameTime = options.frameTime;
        bot.maxSeconds = botTime;
        bot.setUp = [&](hm::Engine& engine, std::string& error) -> std::shared_ptr<void> {
            return hm::setUpGame(engine, contentDir, error);
        };
        const bool several = botLevels.size() > 1 || lastSeed > firstSeed;
        bot.progress = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        if (botTrace) bot.trace = bot.progress;
        std::vector<hm::BotResult> results;
        bool error = false;
        for (int level : botLevels)
            for (uint64_t seed = firstSeed; seed <= lastSeed; ++seed) {
                results.push_back(hm::runBotLevel(level, seed, bot));
                error = error || results.back().outcome == hm::BotResult::Outcome::Error;
                std::printf("%s\n", hm::describe(results.back()).c_str());
                std::fflush(stdout);
            }
        if (several) std::printf("\n%s", hm::botTable(results).c_str());
        if (error) return 2;
        for (auto& r : results)
            if (r.outcome != hm::BotResult::Outcome::Won) return 1;
        return 0;
    }
    if (scripts.empty()) {
        printHelp();
        return 2;
    }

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
