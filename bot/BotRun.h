#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hm {

class Engine;

// How one bot game went.
struct BotResult {
    enum class Outcome { Won, Caught, TimedOut, Error };
    int level = 0;
    uint64_t seed = 1;
    Outcome outcome = Outcome::Error;
    double seconds = 0;  // game time from the level's start to the win, the catch or the limit
    std::string error;   // for Error: why the level could not be played
};
const char* outcomeName(BotResult::Outcome outcome);
// "bot: level 3 seed 2 won after 84.2 s"
std::string describe(const BotResult& result);

struct BotRunOptions {
    double frameTime = 1.0 / 60;  // s per frame
    double maxSeconds = 600;      // game time before the run counts as timed out
    // Installs the game into a fresh engine (types, scenes, services); returns what must live as
    // long as the engine, or null with the reason.
    std::function<std::shared_ptr<void>(Engine&, std::string& error)> setUp;
    // A line now and then on long runs (empty: none).
    std::function<void(const std::string&)> progress;
    double progressEvery = 60;  // s of game time between progress lines
    // Every change of the bot's mind, with times and places (empty: none).
    std::function<void(const std::string&)> trace;
};

class PlayerBot;
class FirstPersonController;

// One level in a fresh engine and process state, seeded, as a first-time player who picked it:
// the main menu writes its first-run settings, then the level loads and the bot looks at it.
class BotSession {
  public:
    BotSession(int level, uint64_t seed, const BotRunOptions& options);
    ~BotSession();
    // Empty when the level is loaded and the bot has read its task; else why not.
    const std::string& error() const { return error_; }
    Engine& engine() { return *engine_; }
    PlayerBot& bot() { return *bot_; }
    FirstPersonController& player() { return *player_; }
    // Game seconds since the level started.
    double seconds() const;
    // One frame: the bot acts, then the game runs.
    void frame();
    // Frames until the game is won or lost, or `limit` game seconds have passed since the start.
    BotResult::Outcome play(double limit);

  private:
    BotRunOptions options_;
    int level_;
    uint64_t seed_;
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<void> services_;
    std::unique_ptr<PlayerBot> bot_;
    FirstPersonController* player_ = nullptr;
    double start_ = 0;
    std::string error_;
};

// Plays one level in a session of its own.
BotResult runBotLevel(int level, uint64_t seed, const BotRunOptions& options);

// The table of several results and the win count under it.
std::string botTable(const std::vector<BotResult>& results);

}  // namespace hm
