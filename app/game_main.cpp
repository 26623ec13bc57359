// hushmoor: the game in a window, with sound, keyboard, mouse, gamepad and touch.
#include <SDL2/SDL.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FrameBenchmark.h"
#include "app/Game.h"
#include "content/ContentScenes.h"
#include "game/GameValues.h"
#include "level_ui/UIController.h"
#include "platform/ads/AdService.h"
#include "platform/app/CommandLine.h"
#include "platform/app/OpenUrl.h"
#include "platform/app/ProgramPaths.h"
#include "platform/app/Version.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/DesktopSettingsApply.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/OpenAlDevice.h"
#include "platform/desktop/ResidentMemory.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/SdlAddressOpener.h"
#include "platform/desktop/ViewScaleGovernor.h"
#include "platform/desktop/Window.h"
#include "platform/nav/NavMesh.h"
#include "platform/prefs/Preferences.h"
#include "platform/settings/DesktopSettings.h"
#include "platform/settings/OptionsPage.h"
#include "platform/web/WebRequest.h"
#include "platform/widgets/WidgetInput.h"

namespace {

// Without a GPU the picture is drawn at this share of the window's size: the rasteriser's time
// goes with the pixels, and at full size it cannot keep up on a few cores.
constexpr float kSoftwareViewScale = 0.5f;
// With this many cores the software rasteriser keeps the full-scale view within a 60 Hz frame
// (level 8 at 1280 x 720: about 10 ms on 8 cores, 6 ms on 15), so play starts there.
constexpr int kCoresForFullScale = 8;
constexpr float kSlowestViewScale = 0.35f;  // below this the picture breaks up

struct Options {
    std::string dataDir, scene, screenshot, contentDir;
    int width = 1280, height = 720;
    long frames = -1;
    float viewScale = 0;           // 0: chosen for the GL at hand
    std::optional<uint64_t> seed;  // none: from the clock, so launches differ
    bool fullscreen = false, touch = false, adDemo = false, benchmark = false;
    bool sizeGiven = false;  // --size: the saved window size does not apply
};

// Reads the options; an exit code when the program is done (help, version, a usage error).
std::optional<int> parse(int argc, char** argv, Options& o) {
    hm::CommandLine cli("hushmoor", "[options]",
                        "The game in a window, with sound, keyboard, mouse, gamepad and touch.");
    cli.text("--data-dir", "DIR", "keep preferences, settings, the log and the mesh cache in DIR", o.dataDir);
    cli.text("--scene", "NAME", "start in this scene instead of the logo", o.scene);
    cli.value("--size", "WxH", "window size (default 1280x720)", [&o](const std::string& v) -> std::string {
        int w = 0, h = 0;
        char end = 0;
        if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 160 || h < 120)
            return "takes WIDTHxHEIGHT of at least 160x120, e.g. 1280x720";
        o.width = w;
        o.height = h;
        o.sizeGiven = true;
        return {};
    });
    cli.flag("--fullscreen", "start fullscreen (F11 toggles)", o.fullscreen);
    cli.flag("--touch", "the mouse acts as a finger on the on-screen controls", o.touch);
    cli.flag("--ad-demo", "show a placeholder panel wherever an ad would be shown", o.adDemo);
    cli.integer("--frames", "N", "run N frames, then exit", o.frames, 1L);
    cli.text("--screenshot", "FILE.png", "with --frames: write the last frame's picture", o.screenshot);
    cli.text("--content", "DIR",
             "scene data folder (default: the installed data, or the source tree's content/)", o.contentDir);
    cli.integer("--seed", "N",
                "seed the random source with N (default: from the clock; the log\n"
                "names the seed of every run, so a run can be played again)",
                o.seed);
    cli.number("--view-scale", "F",
               "draw the 3D view at F (0.25 to 1) of the window's size and stretch it\n"
               "(default 1; when the GL draws on the CPU, 1 with 8 cores or more\n"
               "and 0.5 with fewer or for --screenshot, lowered to 0.35 while frames\n"
               "take longer than a 60 Hz display's)",
               o.viewScale, 0.25, 1.0);
    cli.flag("--benchmark",
             "time a run (level 8 and 600 frames unless --scene and --frames say\n"
             "otherwise) while the view turns, and print frame times, draw calls,\n"
             "peak memory and the time from start to the first frame",
             o.benchmark);
    cli.epilogue(
        "Keys: WASD move, mouse look, Shift run, Space jump, E use, F eat, right mouse throw,\n"
        "Tab tasks, Escape back, F1 help, F11 fullscreen, F3 debug overlay.");
    return cli.parse(argc, argv);
}

constexpr std::string_view kBenchmarkScene = "8";

// Cores this process may run on (its affinity, which a container or taskset narrows).
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return SDL_GetCPUCount();
}
constexpr int kCoresToPresentOnThread = 6;

// Counts scene loads, so the main loop knows when a load's work is behind it.
struct SceneLoads : hm::Subsystem {
    int loads = 0;
    void sceneLoaded(hm::Scene&) override { ++loads; }
    ~SceneLoads() override {
        if (hm::Engine::exists()) hm::Engine::current().removeSubsystem(this);
    }
};

// Fills in what the options leave open; an exit code when the game cannot run.
std::optional<int> completeOptions(Options& options) {
    if (options.contentDir.empty()) options.contentDir = hm::findContentDirectory();
    if (options.contentDir.empty()) {
        std::fprintf(stderr, "hushmoor: no game data in %s; name the folder with --content DIR\n",
                     hm::installedDataDirectory().c_str());
        return 2;
    }
    if (options.benchmark) {
        // A three-storey house, long enough a run for a steady median and a meaningful 99th percentile.
        if (options.scene.empty()) options.scene = std::string(kBenchmarkScene);
        if (options.frames < 0) options.frames = 600;
    }
    if (!options.screenshot.empty() && options.frames < 0) options.frames = 120;
    return std::nullopt;
}

// The files the game keeps between runs: log, preferences, desktop settings, navigation cache.
// An exit code when there is nowhere to keep preferences.
std::optional<int> openFiles(const Options& options, std::optional<hm::DesktopSettingsFile>& settingsFile) {
    auto dataDir = hm::findDataDirectory(options.dataDir);
    if (!dataDir.error.empty()) {
        std::fprintf(stderr, "hushmoor: %s\n", dataDir.error.c_str());
        return 2;
    }
    // The log goes with the preferences when a folder is given, else to the user's state folder.
    auto logDir = hm::findStateDirectory(options.dataDir);
    std::string logError;
    if (!logDir.ok() || !hm::startLogFile(logDir.path, "Hushmoor " + std::string(hm::version()), logError))
        std::fprintf(stderr, "hushmoor: no log file: %s\n",
                     logDir.ok() ? logError.c_str() : logDir.error.c_str());
#if !HM_ADS
    // A build without ads has nothing to fetch: every web request fails at once, off the network.
    hm::WebClient::instance().setTransport(std::make_unique<hm::CannedWebTransport>());
#endif
    hm::setPreferences(std::make_unique<hm::FilePreferences>(dataDir.path));
    // The desktop settings go with the preferences when a folder is given, else to the config folder.
    auto configDir = options.dataDir.empty() ? hm::findConfigDirectory() : dataDir;
    if (configDir.ok()) {
        settingsFile.emplace(configDir.path);
        settingsFile->load(hm::desktopSettings());
    } else {
        hm::logLine("settings: " + configDir.error + "; the defaults are used and not kept");
    }
    // Levels take their navigation mesh from here after the first time (beside the preferences
    // when a folder is given); without one they build it every time.
    auto cacheDir = hm::findCacheDirectory(options.dataDir.empty() ? "" : options.dataDir + "/cache");
    if (cacheDir.ok()) hm::setNavMeshCacheDirectory(cacheDir.path);
    // Before either, the meshes baked from the content when the game was built.
    hm::setNavMeshBakedDirectory(hm::findBakedNavMeshDirectory());
    return std::nullopt;
}

// With no display SDL quietly falls back to drawing off screen; a player wants to be told.
bool displayAvailable() {
    bool chosenDriver = std::getenv("SDL_VIDEODRIVER") != nullptr;
    bool noDisplay = !chosenDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    hm::useWindowClass();
    noDisplay = noDisplay || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0;
    if (!noDisplay && !chosenDriver) {
        std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        noDisplay = driver == "offscreen" || driver == "dummy";
    }
    return !noDisplay;
}

// The window at the saved size and mode, unless the options or a scripted run say otherwise.
bool openWindow(hm::Window& window, const Options& options, const hm::DesktopSettings& settings,
                bool scripted, std::string& error) {
    hm::WindowOptions wo;
    wo.width = options.sizeGiven || scripted ? options.width : settings.windowWidth;
    wo.height = options.sizeGiven || scripted ? options.height : settings.windowHeight;
    wo.fullscreen = options.fullscreen || (!scripted && settings.fullscreen);
    // A scripted run (frames, screenshot) must not wait for the display's refresh.
    wo.vsync = !scripted && settings.vsync;
    if (!window.open(wo, error)) return false;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    return true;
}

void presentFrames(hm::Window& window) {
    std::string error;
    // Showing a frame waits for the rasteriser and the display server; on a thread of its own that
    // wait overlaps the next frame. With few cores the overlap only has the threads contend (and
    // the frames made ahead hold memory), so there frames are shown here.
    if (const int cores = usableCores(); cores < kCoresToPresentOnThread)
        hm::logLine("Frames are shown on the main thread: " + std::to_string(cores) + " cores");
    else if (!window.presentOnThread(error))
        hm::logLine("Frames are shown on the main thread: " + error);
}

// Each launch plays differently unless a seed is asked for; the log keeps it for a replay.
void seedRandom(const Options& options) {
    const uint64_t seed =
        options.seed ? *options.seed : uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    hm::Random::global().seed(seed);
    hm::logLine("seed " + std::to_string(seed));
}

// The started renderer at the window's size and the view scale the GL at hand can keep up with.
void setUpRenderer(hm::GlRenderer& renderer, hm::Window& window, const Options& options,
                   std::optional<hm::ViewScaleGovernor>& governor) {
    renderer.setTargetSize(window.pixelWidth(), window.pixelHeight());
    renderer.setBeforeWindowDraw([&window] { window.waitPresented(); });
    // A picture asked for stays the same whatever the machine.
    const float softwareScale =
        options.screenshot.empty() && usableCores() >= kCoresForFullScale ? 1.0f : kSoftwareViewScale;
    renderer.setViewScale(options.viewScale > 0           ? options.viewScale
                          : renderer.softwareRasteriser() ? softwareScale
                                                          : 1.0f);
    // Without a GPU the minimap follows at half the frame rate: redrawing it costs a software
    // rasteriser as much as a tenth of a frame, and a map's marker moves smoothly enough at 30 Hz.
    if (renderer.softwareRasteriser()) renderer.setTextureCameraInterval(2);
    // Without a GPU and a scale of the player's choosing, a slow machine draws smaller still to
    // keep up with the display (pictures asked for by --screenshot stay as they are).
    if (options.viewScale <= 0 && renderer.softwareRasteriser() && options.screenshot.empty())
        governor.emplace(softwareScale, kSlowestViewScale, 1000.0 / 60);
}

// What the frame loop works with, set up by main.
struct Desktop {
    const Options& options;
    hm::Window& window;
    hm::Engine& engine;
    hm::GameServices& services;
    hm::GlRenderer& renderer;
    hm::WidgetInput& widgets;
    hm::DesktopInput& controls;
    hm::DesktopSettingsApplier& applier;
    hm::DesktopSettings& settings;
    hm::ViewScaleGovernor* governor;
    hm::BenchmarkRecord* record;
    const SceneLoads& sceneLoads;
    hm::IdleMemoryReleaser& idleMemory;
    bool wasPaused = false;
    int releasedAfterLoad = 0;
};

// The window's events and the keys that act on the window; false when it is to close.
bool windowEvents(Desktop& d) {
    d.window.pollEvents([&](const SDL_Event& e) { d.controls.handle(e); });
    if (d.engine.input().pendingDown("Fullscreen")) {
        d.settings.fullscreen = !d.window.fullscreen();
        hm::desktopSettingsChanged()();
    }
    // A gamepad pulled out in play pauses the level, as a lost window does.
    if (d.controls.takeGamepadLost()) hm::pauseLevelOnFocusLoss(d.engine);
    if (d.engine.input().pendingDown("DebugOverlay")) d.renderer.toggleDebugOverlay();
    if (d.window.closeRequested()) return false;
    if (d.window.takeResized()) {
        d.renderer.setTargetSize(d.window.pixelWidth(), d.window.pixelHeight());
        d.engine.setScreenSize(d.window.pixelWidth(), d.window.pixelHeight());
        d.widgets.setScreenSize(float(d.window.pixelWidth()), float(d.window.pixelHeight()));
    }
    return true;
}

// While the window is away game time stands still and sound pauses; true while it is away.
bool pauseWithWindow(Desktop& d) {
    bool paused = d.options.frames < 0 && d.window.shouldPause();
    if (paused != d.wasPaused) {
        d.services.audio->setPaused(paused);
        if (paused) d.widgets.cancelAllPointers();
        // In a level the pause window opens, so the house waits until the player resumes.
        if (paused) hm::pauseLevelOnFocusLoss(d.engine);
        d.wasPaused = paused;
    }
    // Keep drawing what is there, slowly.
    if (paused) SDL_Delay(50);
    return paused;
}

// Frames until the window closes, the game quits or a scripted run has its frames; an exit code.
int runFrames(Desktop& d, std::string& error) {
    using clock = std::chrono::steady_clock;
    auto previous = clock::now();
    long frame = 0;
    while (!d.engine.quitRequested()) {
        const auto frameStart = clock::now();
        if (!windowEvents(d)) break;
        auto now = clock::now();
        double dt = std::chrono::duration<double>(now - previous).count();
        previous = now;
        // A scripted run steps at a fixed rate so its pictures repeat.
        if (d.options.frames >= 0) dt = 1.0 / 60;
        dt = std::min(dt, 0.1);
        const bool paused = pauseWithWindow(d);
        if (paused) dt = 0;
        if (d.options.benchmark) {
            // The view turns slowly, as a mouse would turn it, so the run sees the house all round.
            d.engine.swipeInput().addAxisDelta("Horizontal1", 3.0f);
            d.engine.input().addAxisDelta("Horizontal1", 3.0f / 20.0f);
        }
        d.controls.beforeFrame(dt);
        d.applier.beforeFrame(d.settings);
        d.engine.runFrame(dt);
        ++frame;
        bool last = d.options.frames >= 0 && frame >= d.options.frames;
        // Read the picture before the swap: afterwards the back buffer is undefined.
        if (last && !d.options.screenshot.empty()) {
            hm::Picture picture;
            if (!d.renderer.readPixels(picture) || !hm::writePng(d.options.screenshot, picture, error)) {
                std::fprintf(stderr, "hushmoor: the screenshot could not be written: %s\n", error.c_str());
                return 1;
            }
        }
        d.window.swap();
        // The first frame counts once it is on the screen. After it, a frame is shown while the next
        // is made, and that one draws into the window only once the last is out; so the time from
        // one frame's start to the next is the whole frame.
        if (frame == 1) d.window.waitPresented();
        const double frameMs = std::chrono::duration<double, std::milli>(clock::now() - frameStart).count();
        if (d.record) d.record->add(frameMs, d.renderer.stats());
        if (d.releasedAfterLoad != d.sceneLoads.loads) {
            d.releasedAfterLoad = d.sceneLoads.loads;
            d.idleMemory.request();
        }
        if (d.governor && !paused) d.renderer.setViewScale(d.governor->frame(frameMs));
        if (last) break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto exitCode = parse(argc, argv, options)) return *exitCode;
    if (auto exitCode = completeOptions(options)) return *exitCode;
    std::optional<hm::DesktopSettingsFile> settingsFile;
    if (auto exitCode = openFiles(options, settingsFile)) return *exitCode;
    hm::DesktopSettings& settings = hm::desktopSettings();
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "hushmoor: no display to open a window on; for headless runs use hushmoor-sim\n");
        return 2;
    }
    hm::Window window;
    const bool scripted = options.frames >= 0;
    std::string error;
    if (!openWindow(window, options, settings, scripted, error)) {
        std::fprintf(stderr,
                     "hushmoor: no display to open a window on (%s); for headless runs use hushmoor-sim\n",
                     error.c_str());
        return 2;
    }
    // The GL driver's start-up ran much of its code once (tens of MB of it resident); what the
    // game goes on to use comes back as it runs. The same after the renderer's start and after
    // each scene's first frame, when loading is done.
    hm::IdleMemoryReleaser idleMemory;
    idleMemory.request();
    presentFrames(window);
    seedRandom(options);

    hm::Engine engine;
    std::string soundError;
    auto device = hm::openSoundDevice(soundError);
    if (!device) hm::logLine("Sound: " + soundError);
    auto services = hm::setUpGame(engine, options.contentDir, error, std::move(device));
    if (!services) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    // The help describes the keys and the mouse unless the mouse stands in for a finger.
    hm::KeysAndMouse = !options.touch;
    // Store pages open in the system's browser; the desktop has no ad network, only the demo panel.
    hm::setAddressOpener(std::make_unique<hm::SdlAddressOpener>());
    hm::setAdService(std::make_unique<hm::DesktopAdService>(options.adDemo));
    hm::GlRenderer renderer;
    std::optional<hm::ViewScaleGovernor> governor;
    if (!renderer.initialize(error)) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    idleMemory.request();
    setUpRenderer(renderer, window, options, governor);
    engine.setScreenSize(window.pixelWidth(), window.pixelHeight());
    engine.addSubsystem(&renderer);
    SceneLoads sceneLoads;
    engine.addSubsystem(&sceneLoads);
    hm::WidgetInput widgets(engine);
    widgets.setScreenSize(float(window.pixelWidth()), float(window.pixelHeight()));
    hm::DesktopInput controls(engine, window, widgets, options.touch);
    hm::DesktopSettingsApplier applier(engine, window, renderer, controls, scripted);
    if (!scripted) settings.fullscreen = window.fullscreen();
    applier.apply(settings);
    auto saveSettings = [&] {
        if (!window.fullscreen() && !scripted) {
            settings.windowWidth = window.width();
            settings.windowHeight = window.height();
        }
        if (settingsFile && !scripted) settingsFile->save(settings);
    };
    hm::desktopSettingsChanged() = [&] {
        applier.apply(settings);
        saveSettings();
    };

    std::string first = options.scene.empty() ? engine.buildList().front() : options.scene;
    if (!engine.loadSceneNow(first, &error)) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<hm::BenchmarkRecord> record;
    if (options.benchmark) record = std::make_unique<hm::BenchmarkRecord>(options.frames);

    hm::ViewScaleGovernor* slowDown = governor ? &*governor : nullptr;
    Desktop desktop{options, window,   engine,   *services,    renderer,   widgets,   controls,
                    applier, settings, slowDown, record.get(), sceneLoads, idleMemory};
    if (int exitCode = runFrames(desktop, error)) return exitCode;
    window.waitPresented();
    if (record) record->report(first, window.pixelWidth(), window.pixelHeight(), renderer.viewScale());
    hm::preferences().save();
    saveSettings();
    hm::desktopSettingsChanged() = nullptr;
    return 0;
}
