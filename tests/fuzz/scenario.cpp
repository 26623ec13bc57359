// The scenario runner over the game itself: the input is a script, run as hushmoor-sim runs one.
#include <sstream>

#include "app/Game.h"
#include "content/ContentScenes.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/web/WebRequest.h"
#include "player/ScenarioPlayer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Scripts that would run for minutes of frames are left out: they find nothing more, and the
// fuzzer would take them for hangs. The checks of the numbers themselves run either way.
bool runsLong(std::string_view script) {
    std::istringstream lines{std::string(script)};
    std::string line;
    double total = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string command, count;
        words >> command >> count;
        if (command != "frames" && command != "run") continue;
        char* end = nullptr;
        const double n = std::strtod(count.c_str(), &end);
        if (!(n >= 0) || n > 1e6) continue;  // refused by the runner as a script error
        total += command == "frames" ? n : n * 60;
    }
    return total > 600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script = hm::fuzz::text(data, size);
    if (runsLong(script)) return 0;
    hm::fuzz::registerGameOnce();
    static const bool offline = [] {
        hm::WebClient::instance().setTransport(std::make_unique<hm::CannedWebTransport>());
        return true;
    }();
    (void)offline;
    hm::ScenarioGame game;
    game.setUp = [](hm::Engine& engine) -> std::shared_ptr<void> {
        std::string error;
        return hm::setUpGame(engine, hm::defaultContentDirectory(), error);
    };
    game.goTo = hm::goTo;
    game.aim = hm::aim;
    hm::ScenarioOptions options;
    options.echoPrints = false;
    hm::ScenarioRunner runner(options, game);
    runner.runText(std::string(script), "fuzz.hms");
    return 0;
}
