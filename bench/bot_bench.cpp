// The player bot at play on level 8 (three storeys): one frame is the bot's look, decision and
// inputs, then the game's frame with real physics, navigation and the enemy. A game that ends is
// started again (outside the timing) and the frames go on.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Game.h"
#include "bot/BotRun.h"
#include "bot/PlayerBot.h"
#include "content/ContentScenes.h"
#include "platform/core/Log.h"
#include "platform/web/WebRequest.h"
#include "player/FirstPersonController.h"

namespace {

using namespace hm;

BotRunOptions gameOptions() {
    BotRunOptions options;
    options.setUp = [](Engine& engine, std::string& error) -> std::shared_ptr<void> {
        return setUpGame(engine, defaultContentDirectory(), error);
    };
    return options;
}

void BM_BotFrameLevel8(benchmark::State& state) {
    setLogToStderr(false);
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    const BotRunOptions options = gameOptions();
    uint64_t seed = 1;
    auto session = std::make_unique<BotSession>(8, seed, options);
    if (!session->error().empty()) {
        state.SkipWithError(session->error().c_str());
        return;
    }
    int games = 1;
    for (auto _ : state) {
        if (session->player().m_HasWon || session->player().m_IsCaught) {
            state.PauseTiming();
            session.reset();
            session = std::make_unique<BotSession>(8, ++seed, options);
            ++games;
            state.ResumeTiming();
        }
        session->frame();
    }
    state.counters["games"] = games;
}
BENCHMARK(BM_BotFrameLevel8)->Unit(benchmark::kMicrosecond);

}  // namespace
