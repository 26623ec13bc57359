#include "bot/BotRun.h"

#include <cstdio>

#include "bot/PlayerBot.h"
#include "platform/core/Engine.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "player/FirstPersonController.h"

namespace hm {

const char* outcomeName(BotResult::Outcome outcome) {
    switch (outcome) {
        case BotResult::Outcome::Won: return "won";
        case BotResult::Outcome::Caught: return "caught";
        case BotResult::Outcome::TimedOut: return "timed-out";
        case BotResult::Outcome::Error: return "error";
    }
    return "?";
}

std::string describe(const BotResult& r) {
    char line[160];
    if (r.outcome == BotResult::Outcome::Error) {
        std::snprintf(line, sizeof line, "bot: level %d seed %llu could not be played: ", r.level,
                      static_cast<unsigned long long>(r.seed));
        return line + r.error;
    }
    std::snprintf(line, sizeof line, "bot: level %d seed %llu %s after %.1f s", r.level,
                  static_cast<unsigned long long>(r.seed), outcomeName(r.outcome), r.seconds);
    return line;
}

BotResult runBotLevel(int level, uint64_t seed, const BotRunOptions& options) {
    BotResult result;
    result.level = level;
    result.seed = seed;
    // A fresh process state, as the scenario runner gives each script.
    ProcessValues::global().resetAll();
    Random::global().seed(seed);
    setPreferences(std::make_unique<MemoryPreferences>());
    Engine engine;
    std::shared_ptr<void> services;
    if (options.setUp) {
        services = options.setUp(engine, result.error);
        if (!services) return result;
    }
    // The main menu's first run writes the settings a new player starts with (look sensitivity
    // among them); then the level is chosen.
    std::string error;
    if (!engine.loadSceneNow("MainMenu", &error)) {
        result.error = error;
        return result;
    }
    engine.runFrame(options.frameTime);
    if (!engine.loadSceneNow(std::to_string(level), &error)) {
        result.error = error;
        return result;
    }
    engine.runFrame(options.frameTime);
    const double start = engine.clock().gameTime();

    PlayerBot bot(engine);
    if (options.trace) bot.setTrace(options.trace);
    if (!bot.begin(error)) {
        result.error = error;
        return result;
    }
    auto* player = engine.scene()->findComponent<FirstPersonController>();
    double nextProgress = options.progressEvery;
    for (;;) {
        const double t = engine.clock().gameTime() - start;
        // The outcome is the game's own: the win recorded, or the catch.
        if (player->m_HasWon) {
            result.outcome = BotResult::Outcome::Won;
            break;
        }
        if (player->m_IsCaught) {
            result.outcome = BotResult::Outcome::Caught;
            break;
        }
        if (t >= options.maxSeconds || engine.quitRequested()) {
            result.outcome = BotResult::Outcome::TimedOut;
            break;
        }
        if (options.progress && options.progressEvery > 0 && t >= nextProgress) {
            char line[120];
            std::snprintf(line, sizeof line, "bot: level %d seed %llu at %.0f s: %s", level,
                          static_cast<unsigned long long>(seed), t, bot.activity().c_str());
            options.progress(line);
            nextProgress += options.progressEvery;
        }
        bot.beforeFrame(float(options.frameTime));
        engine.runFrame(options.frameTime);
    }
    result.seconds = engine.clock().gameTime() - start;
    return result;
}

std::string botTable(const std::vector<BotResult>& results) {
    std::string out = "| level | seed | outcome | time (s) |\n|---|---|---|---|\n";
    int wins = 0;
    char line[120];
    for (const BotResult& r : results) {
        if (r.outcome == BotResult::Outcome::Won) ++wins;
        std::snprintf(line, sizeof line, "| %d | %llu | %s | %.1f |\n", r.level, static_cast<unsigned long long>(r.seed),
                      outcomeName(r.outcome), r.seconds);
        out += line;
    }
    std::snprintf(line, sizeof line, "won %d of %zu\n", wins, results.size());
    return out + line;
}

}  // namespace hm
