/*
 * Plays single levels with the bot and turns the results into text. runBotLevel builds a
 * BotSession, whose constructor resets process state, starts an engine, passes through the main
 * menu and loads the level; play then alternates bot and engine frames until an outcome is
 * reached. A constructor that stops early leaves its reason in error_, so callers check error()
 * before they touch the bot, the player or play. Sessions share the process-wide values, random
 * generator and preferences, so two alive at once would disturb each other.
 */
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
        // The reason is appended as a string outside the fixed buffer, so a long one is not cut
        // off.
        return line + r.error;
    }
    std::snprintf(line, sizeof line, "bot: level %d seed %llu %s after %.1f s", r.level,
                  static_cast<unsigned long long>(r.seed), outcomeName(r.outcome), r.seconds);
    return line;
}

BotSession::BotSession(int level, uint64_t seed, const BotRunOptions& options)
    : options_(options), level_(level), seed_(seed) {
    // A fresh process state, as the scenario runner gives each script.
    ProcessValues::global().resetAll();
    // Seeding comes before the engine exists and any scene loads, so random draws made during
    // set-up and loading also follow from the seed.
    Random::global().seed(seed);
    setPreferences(std::make_unique<MemoryPreferences>());
    engine_ = std::make_unique<Engine>();
    if (options.setUp) {
        services_ = options.setUp(*engine_, error_);
        // A null result means failure here, and the fallback text keeps error() from looking like
        // success. Without a setUp function, services_ simply stays null.
        if (!services_) {
            if (error_.empty()) error_ = "the game could not be set up";
            return;
        }
    }
    // The main menu's first run writes the settings a new player starts with (look sensitivity
    // among them); then the level is chosen.
    if (!engine_->loadSceneNow("MainMenu", &error_)) return;
    engine_->runFrame(options.frameTime);
    if (!engine_->loadSceneNow(std::to_string(level), &error_)) return;
    engine_->runFrame(options.frameTime);
    // Taken after the level's first frame, so seconds() does not count that frame.
    start_ = engine_->clock().gameTime();
    player_ = engine_->scene()->findComponent<FirstPersonController>();
    bot_ = std::make_unique<PlayerBot>(*engine_);
    if (options.trace) bot_->setTrace(options.trace);
    if (!player_) error_ = "the level has no player";
    else if (!bot_->begin(error_) && error_.empty()) error_ = "the bot cannot play this level";
}

// The bot goes first, then the services the game installed, then the engine (as in a scenario run).
BotSession::~BotSession() {
    bot_.reset();
    services_.reset();
    engine_.reset();
}

double BotSession::seconds() const { return engine_->clock().gameTime() - start_; }

void BotSession::frame() {
    bot_->beforeFrame(float(options_.frameTime));
    engine_->runFrame(options_.frameTime);
}

// The checks run before each frame, so a win or catch in the last frame still beats the time
// limit, and a win beats a catch. The limit counts from start_, not from this call. A quit request
// is also reported as TimedOut.
BotResult::Outcome BotSession::play(double limit) {
    double nextProgress = options_.progressEvery;
    for (;;) {
        // The outcome is the game's own: the win recorded, or the catch.
        if (player_->m_HasWon) return BotResult::Outcome::Won;
        if (player_->m_IsCaught) return BotResult::Outcome::Caught;
        const double t = seconds();
        if (t >= limit || engine_->quitRequested()) return BotResult::Outcome::TimedOut;
        if (options_.progress && options_.progressEvery > 0 && t >= nextProgress) {
            char line[120];
            std::snprintf(line, sizeof line, "bot: level %d seed %llu at %.0f s: %s", level_,
                          static_cast<unsigned long long>(seed_), t, bot_->activity().c_str());
            options_.progress(line);
            // Stepping by the interval instead of from t keeps the schedule even: with 60, a line
            // printed at 60.01 s is followed by one due at 120 s.
            nextProgress += options_.progressEvery;
        }
        frame();
    }
}

BotResult runBotLevel(int level, uint64_t seed, const BotRunOptions& options) {
    BotResult result;
    result.level = level;
    result.seed = seed;
    BotSession session(level, seed, options);
    if (!session.error().empty()) {
        // The outcome is already Error by default, and seconds stays 0.
        result.error = session.error();
        return result;
    }
    result.outcome = session.play(options.maxSeconds);
    result.seconds = session.seconds();
    return result;
}

// Levels that could not be played get a row with 0.0 s and count in the total, so one win, one
// catch and one error end in "won 1 of 3".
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
