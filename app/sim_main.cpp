// hushmoor-sim: the game without a window or sound device, for scenario scripts, checks and bots.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Game.h"
#include "bot/BotRun.h"
#include "content/ContentScenes.h"
#include "platform/app/CommandLine.h"
#include "platform/app/ProgramPaths.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/web/WebRequest.h"
#include "player/ScenarioPlayer.h"

namespace {

// Builds every scene of the build list and prints each error; true when all build.
bool checkEveryScene(const std::string& contentDir) {
    // Collects errors from both stages below, the game's set-up and the scene builds, so one run
    // reports them all instead of ending at the first.
    std::vector<std::string> messages;
    bool ok;
    {
        // The game's types and clips must be known for scene data to name them.
        hm::Engine engine;
        std::string error;
        // Only whether set-up succeeded matters here: the returned services are dropped at the end
        // of this statement, and the engine goes at the closing brace, before any scene is
        // checked.
        ok = hm::setUpGame(engine, contentDir, error) != nullptr;
        if (!ok) messages.push_back(error);
    }
    // The call stands left of && so that it runs even after a failed set-up; the other way round,
    // a false ok would skip the scene check and its messages.
    ok = hm::checkAllContent(contentDir, messages) && ok;
    for (auto& m : messages) std::printf("%s\n", m.c_str());
    // The success text has no conversion, so printf ignores the extra size argument in that case.
    std::printf(ok ? "content: every scene builds\n" : "content: %zu problem(s)\n", messages.size());
    return ok;
}

// Plays each level once for every seed with the player bot; the exit code: 0 when it won every game.
int playWithBot(const std::vector<int>& botLevels, uint64_t firstSeed, uint64_t lastSeed, double botTime,
                bool botTrace, const hm::ScenarioOptions& options, const std::string& contentDir) {
    hm::BotRunOptions bot;
    bot.frameTime = options.frameTime;
    bot.maxSeconds = botTime;
    // The services come back as shared_ptr<void>, which hides their type from the bot code but
    // still destroys them properly. The captures are references, which hold because bot does not
    // outlive this call.
    bot.setUp = [&](hm::Engine& engine, std::string& error) -> std::shared_ptr<void> {
        return hm::setUpGame(engine, contentDir, error);
    };
    // True for more than one game: one level with seeds 1 to 6 makes six games and gets a table,
    // while one level with one seed prints just its own line.
    const bool several = botLevels.size() > 1 || lastSeed > firstSeed;
    // Progress and trace lines go to stderr, which leaves stdout to the results.
    bot.progress = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (botTrace) bot.trace = bot.progress;
    std::vector<hm::BotResult> results;
    bool error = false;
    for (int level : botLevels)
        for (uint64_t seed = firstSeed; seed <= lastSeed; ++seed) {
            results.push_back(hm::runBotLevel(level, seed, bot));
            // An error is remembered but does not end the loops, so the remaining games are still
            // played and appear in the table.
            error = error || results.back().outcome == hm::BotResult::Outcome::Error;
            std::printf("%s\n", hm::describe(results.back()).c_str());
            // Piped stdout is normally buffered in blocks; the flush makes each result visible as
            // soon as its game ends.
            std::fflush(stdout);
        }
    if (several) std::printf("\n%s", hm::botTable(results).c_str());
    // An error outranks a lost game: with one of each the exit code is 2, not 1.
    if (error) return 2;
    for (auto& r : results)
        if (r.outcome != hm::BotResult::Outcome::Won) return 1;
    return 0;
}

// Runs the scripts, each in a fresh process state; the exit code: 0 when every check passed.
int runScripts(const std::vector<std::string>& scripts, const hm::ScenarioOptions& options,
               const std::string& contentDir) {
    hm::ScenarioGame game;
    bool setUpFailed = false;
    // A null result tells the runner that there is no game, but the reason is known only here, so
    // it is printed at once and kept in setUpFailed for the exit code.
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
        // Once set, error stays set, so a later script that passes cannot hide an earlier failure;
        // the remaining scripts still run and count towards the totals.
        error = error || r.scriptError || setUpFailed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    if (error) return 2;
    return failed ? 1 : 0;
}

}  // namespace

// Parses the options, settles the folders, then does the content check, the bot games or the
// scripts. Usage and folder errors return 2 before any game is set up.
int main(int argc, char** argv) {
    hm::ScenarioOptions options;
    std::string contentDir, dataDir;
    std::vector<std::string> scripts;
    bool checkContent = false;
    std::vector<int> botLevels;
    uint64_t firstSeed = 1, lastSeed = 0;  // lastSeed 0: the one --seed
    double botTime = 600;
    bool botTrace = false;

    // The options write straight into the variables declared above, whose initial values are
    // therefore the defaults; code that reads them has to come after parse.
    hm::CommandLine cli(
        "hushmoor-sim",
        "[options] SCRIPT...\n   or: hushmoor-sim --bot LEVEL|all [--seed N | --seeds FIRST-LAST] "
        "[--bot-time SECONDS]",
        "Runs scenario scripts headless, each in a fresh process state, and ends with 'N passed, M "
        "failed'.\nExit 0 when every check passes, 1 when a check fails, 2 for a script, content or "
        "usage error.\n"
        "With --bot a player bot plays the level (1 to 15, or all fifteen) through the player's own\n"
        "inputs and prints 'bot: level N seed S won|caught|timed-out after T s' (and, for several\n"
        "games, a table and the win count). Exit 0 only when it won every game.");
    cli.number("--frame-time", "S", "seconds per simulated frame, above 0 and below 1 (default 0.0166667)",
               options.frameTime, 0, 1, true);
    cli.integer("--seed", "N", "the random source's seed before each script (default 1)", options.seed);
    cli.text("--data-dir", "DIR", "keep preferences in DIR (default: in memory, nothing on disk)", dataDir);
    cli.text("--content", "DIR",
             "scene data folder (default: the installed data, or the source tree's content/)", contentDir);
    cli.value("--bot", "LEVEL|all", "play a level (or all fifteen) with the player bot",
              [&botLevels](const std::string& v) -> std::string {
                  // The returned string is the verdict: empty accepts the value, any other text is
                  // the complaint. Levels are appended, so botLevels stays empty unless the bot
                  // was asked for, which is how main chooses the mode later.
                  int level = 0;
                  if (v == "all") {
                      for (int l = 1; l <= 15; ++l) botLevels.push_back(l);
                  } else if (hm::CommandLine::readWhole(v, level, 1, 15)) {
                      botLevels.push_back(level);
                  } else {
                      return "takes a level from 1 to 15, or all";
                  }
                  return {};
              });
    cli.value("--seeds", "A-B", "with --bot: play each level once for every seed from A to B",
              [&](const std::string& v) -> std::string {
                  const size_t dash = v.find('-');
                  uint64_t from = 0, to = 0;
                  // The npos test comes first because npos + 1 wraps to 0 and the whole text would
                  // be read as the second number. Likewise to < from is ruled out before the
                  // unsigned subtraction, which would wrap. For "1-6" the dash is at 1, giving 1
                  // and 6; a difference of 1000 is the largest allowed, hence 1001 seeds.
                  if (dash == std::string::npos || !hm::CommandLine::readWhole(v.substr(0, dash), from) ||
                      !hm::CommandLine::readWhole(v.substr(dash + 1), to) || to < from || to - from > 1000)
                      return "takes a range FIRST-LAST of up to 1001 seeds, e.g. 1-6";
                  // Stored only after every test has passed, so a rejected range leaves the
                  // defaults alone.
                  firstSeed = from;
                  lastSeed = to;
                  return {};
              });
    cli.number("--bot-time", "S", "with --bot: game seconds before a game counts as timed out (default 600)",
               botTime, 0, 86400, true);
    cli.flag("--bot-trace", "with --bot: a line on stderr at every change of the bot's mind", botTrace);
    cli.flag("--check-content",
             "build every scene of the build list, report each error, exit 0 only if all build",
             checkContent);
    cli.flag("--quiet", "no log lines on stderr", [] { hm::setLogToStderr(false); });
    cli.operands(scripts);
    std::string commands = hm::scenarioCommandList();
    commands.pop_back();  // the help ends the epilogue with its own newline
    cli.epilogue("Script commands (one a line, '#' starts a comment):\n" + commands);
    // Tests whether a code is present, not its value: an exit code of 0 also ends the program
    // here.
    if (auto exitCode = cli.parse(argc, argv)) return *exitCode;

    if (!dataDir.empty()) {
        auto dir = hm::findDataDirectory(dataDir);
        if (!dir.error.empty()) {
            std::fprintf(stderr, "hushmoor-sim: %s\n", dir.error.c_str());
            return 2;
        }
        options.dataDir = dir.path;
    }
    if (contentDir.empty()) contentDir = hm::findContentDirectory();
    if (contentDir.empty()) {
        std::fprintf(stderr, "hushmoor-sim: no game data in %s; name the folder with --content DIR\n",
                     hm::installedDataDirectory().c_str());
        return 2;
    }
    if (checkContent) {
        const bool ok = checkEveryScene(contentDir);
        // A clean check goes on to the scripts if there are some; without scripts the run ends
        // here, even when --bot was given.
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
        // Without --seeds the range shrinks to the one seed: --seed 7 gives 7 to 7, one game per
        // level. When a range was given, --seed is not used.
        if (lastSeed == 0) firstSeed = lastSeed = options.seed;
        return playWithBot(botLevels, firstSeed, lastSeed, botTime, botTrace, options, contentDir);
    }
    if (scripts.empty()) {
        std::fprintf(stderr, "hushmoor-sim: no script to run (see --help)\n");
        return 2;
    }

    return runScripts(scripts, options, contentDir);
}
