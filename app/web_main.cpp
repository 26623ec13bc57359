// hushmoor in a browser: the game on WebGL 2 and Web Audio, driven by the page's frame callback.
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/Game.h"
#include "level_ui/UIController.h"
#include "platform/ads/AdService.h"
#include "platform/app/OpenUrl.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWebTransport.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/OpenAlDevice.h"
#include "platform/desktop/ViewScaleGovernor.h"
#include "platform/desktop/Window.h"
#include "platform/prefs/Preferences.h"
#include "platform/web/WebRequest.h"
#include "platform/widgets/Widget.h"
#include "platform/widgets/WidgetInput.h"

namespace {

// The 3D view is drawn at no more than this many pixels per page pixel: a phone's screen has three,
// and filling them all would cost the frame rate for a sharpness a dark house does not show.
constexpr float kViewPixelsPerPagePixel = 1.0f;
// When the browser's GL draws on the CPU the view is drawn smaller, as on the desktop: half size,
// lowered step by step to 0.35 while frames take longer than a 60 Hz display's.
constexpr float kSoftwareViewScale = 0.5f;
constexpr float kSlowestViewScale = 0.35f;

// What a page adds to the window's input: the browser's back button or gesture as the back key,
// and leaving pointer lock (the browser keeps Escape for that) as the back key too while in play.
class PageBackKey {
  public:
    explicit PageBackKey(hm::Engine& engine) : engine_(engine) {}

    // Once per frame, before the window's input: a back press is one frame down, then up.
    void beforeFrame() {
        if (held_) {
            engine_.inputRouter().setInput("escape", false);
            held_ = false;
        }
        bool back = hm::takePageBackPresses() > 0;
        const bool locked = pointerLocked();
        if (SDL_GetRelativeMouseMode() == SDL_TRUE && wasLocked_ && !locked) back = true;
        wasLocked_ = locked;
        if (back) {
            engine_.inputRouter().setInput("escape", true);
            held_ = true;
        }
    }

  private:
    static bool pointerLocked() {
        EmscriptenPointerlockChangeEvent status{};
        return emscripten_get_pointerlock_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isActive;
    }

    hm::Engine& engine_;
    bool held_ = false, wasLocked_ = false;
};

// Everything the frame callback needs; made once and kept for the page's life.
struct Game {
    hm::BrowserPreferences* prefs = nullptr;
    hm::Window window;
    hm::Engine engine;
    std::unique_ptr<hm::GameServices> services;
    hm::GlRenderer renderer;
    std::unique_ptr<hm::WidgetInput> widgets;
    std::unique_ptr<hm::DesktopInput> controls;
    std::unique_ptr<PageBackKey> back;
    std::optional<hm::ViewScaleGovernor> governor;
    double previous = 0;
    long frame = 0;
    bool paused = false;
};
Game* game = nullptr;

// clang-format off
EM_JS(int, hm_page_hidden, (), { return document.hidden ? 1 : 0; });
// The main thread's share of the last frame, ms: all of it and the drawing's part; the 3D view's scale.
EM_JS(void, hm_page_frame_work, (double ms, double drawMs, double viewScale), {
    Module.hmWorkMs = ms;
    Module.hmDrawMs = drawMs;
    Module.hmViewScale = viewScale;
});
// clang-format on

// The view's scale for the page's pixels: a page pixel's worth at most, or the governor's.
float viewScale(const Game& g) {
    const float full = std::clamp(kViewPixelsPerPagePixel / g.window.pixelScale(), kSlowestViewScale, 1.0f);
    return g.governor ? std::min(full, g.governor->scale()) : full;
}

void followPageSize(Game& g) {
    int w = 0, h = 0;
    hm::pageCanvasSize(w, h);
    if (w <= 0 || h <= 0 || (w == g.window.pixelWidth() && h == g.window.pixelHeight())) return;
    const float scale = g.window.pixelScale();
    g.window.resize(int(std::lround(float(w) / scale)), int(std::lround(float(h) / scale)));
}

// A page cannot close its tab: quitting stops the game and says so.
// clang-format off
EM_JS(void, hm_page_quit, (), {
    const status = document.getElementById("status");
    if (status) {
        status.textContent = "Hushmoor has quit. Reload the page to play again.";
        status.style.display = "";
    }
});
// clang-format on

void runFrame(void*) {
    Game& g = *game;
    if (g.engine.quitRequested()) {
        g.services->audio->setPaused(true);
        g.prefs->syncIfChanged();
        emscripten_cancel_main_loop();
        hm_page_quit();
        return;
    }
    g.window.pollEvents([&](const SDL_Event& e) { g.controls->handle(e); });
    if (g.engine.input().pendingDown("Fullscreen")) g.window.toggleFullscreen();
    if (g.engine.input().pendingDown("DebugOverlay")) g.renderer.toggleDebugOverlay();
    followPageSize(g);
    if (g.window.takeResized()) {
        g.renderer.setTargetSize(g.window.pixelWidth(), g.window.pixelHeight());
        g.engine.setScreenSize(g.window.pixelWidth(), g.window.pixelHeight());
        g.widgets->setScreenSize(float(g.window.pixelWidth()), float(g.window.pixelHeight()));
        g.renderer.setViewScale(viewScale(g));
    }
    const double now = emscripten_get_now() / 1000.0;
    if (g.governor && !g.paused) {
        g.governor->frame((now - g.previous) * 1000.0);
        g.renderer.setViewScale(viewScale(g));
    }
    double dt = std::min(now - g.previous, 0.1);
    g.previous = now;
    // A hidden tab gets no frames; the sound stops with it and game time does not jump on return.
    const bool paused = hm_page_hidden() != 0;
    if (paused != g.paused) {
        g.services->audio->setPaused(paused);
        if (paused) g.widgets->cancelAllPointers();
        // In a level the pause window opens, so the house waits until the player comes back.
        if (paused) hm::pauseLevelOnFocusLoss(g.engine);
        g.paused = paused;
    }
    if (paused) dt = 0;
    g.back->beforeFrame();
    g.controls->beforeFrame(dt);
    const double workStart = emscripten_get_now();
    g.engine.runFrame(dt);
    g.window.swap();
    hm_page_frame_work(emscripten_get_now() - workStart, g.renderer.stats().renderMs, g.renderer.viewScale());
    g.prefs->syncIfChanged();
    ++g.frame;
    if (hm::Scene* s = g.engine.scene()) hm::reportFrameToPage(s->name(), g.frame);
}

}  // namespace

// For the page and its tests: where a shown widget is (page pixels: x, y, width, height), where the
// player stands and which way it faces.
extern "C" EMSCRIPTEN_KEEPALIVE int hm_widget_rect(const char* name, float* out) {
    if (!game || !game->engine.scene()) return 0;
    hm::Object* o = game->engine.scene()->find(name);
    hm::Widget* w = o ? o->getComponent<hm::Widget>() : nullptr;
    if (!w || !o->activeInHierarchy()) return 0;
    const float scale = game->window.pixelScale();
    hm::Rect r = w->rectOnScreen(float(game->window.pixelWidth()), float(game->window.pixelHeight()));
    out[0] = r.x / scale;
    out[1] = r.y / scale;
    out[2] = r.width / scale;
    out[3] = r.height / scale;
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE int hm_player_position(float* out) {
    if (!game || !game->engine.scene()) return 0;
    hm::Object* player = game->engine.scene()->findWithTag("Player");
    if (!player) return 0;
    const hm::Vec3 p = player->position(), f = player->forward();
    const float values[] = {p.x, p.y, p.z, f.x, f.y, f.z};
    std::copy(std::begin(values), std::end(values), out);
    return 1;
}

// A stored preference, as the game reads it (0 when absent).
extern "C" EMSCRIPTEN_KEEPALIVE double hm_preference(const char* key, int isFloat) {
    return isFloat ? double(hm::preferences().getFloat(key)) : double(hm::preferences().getInt(key));
}

int main() {
    game = new Game;
    Game& g = *game;
    auto prefs = std::make_unique<hm::BrowserPreferences>();
    g.prefs = prefs.get();
    hm::setPreferences(std::move(prefs));

    std::string error;
    hm::WindowOptions wo;
    int w = 0, h = 0;
    hm::pageCanvasSize(w, h);
    wo.width = w > 0 ? w : 1280;
    wo.height = h > 0 ? h : 720;
    if (!g.window.open(wo, error)) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    // Each visit plays differently; the log keeps the seed for a replay.
    const auto seed = uint64_t(emscripten_get_now() * 1000.0) ^ uint64_t(emscripten_random() * 4294967296.0);
    hm::Random::global().seed(seed);
    hm::logLine("seed " + std::to_string(seed));
    std::string soundError;
    auto device = hm::openSoundDevice(soundError);
    if (!device) hm::logLine("Sound: " + soundError);
    g.services = hm::setUpGame(g.engine, hm::kBrowserContentDirectory, error, std::move(device));
    if (!g.services) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    hm::WebClient::instance().setTransport(std::make_unique<hm::BrowserWebTransport>());
    hm::setAddressOpener(std::make_unique<hm::BrowserAddressOpener>());
    hm::setAdService(std::make_unique<hm::DesktopAdService>(false));
    if (!g.renderer.initialize(error)) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    g.renderer.setTargetSize(g.window.pixelWidth(), g.window.pixelHeight());
    if (hm::pageGlIsSoftware()) {
        g.governor.emplace(kSoftwareViewScale, kSlowestViewScale, 1000.0 / 60);
        // The minimap follows at half the frame rate, as on the desktop without a GPU.
        g.renderer.setTextureCameraInterval(2);
        hm::logLine("The browser draws on the CPU: the 3D view is drawn smaller");
    }
    g.renderer.setViewScale(viewScale(g));
    g.engine.setScreenSize(g.window.pixelWidth(), g.window.pixelHeight());
    g.engine.addSubsystem(&g.renderer);
    g.widgets = std::make_unique<hm::WidgetInput>(g.engine);
    g.widgets->setScreenSize(float(g.window.pixelWidth()), float(g.window.pixelHeight()));
    // On a phone the fingers are the input and the on-screen controls always show; elsewhere the
    // keyboard, mouse and gamepad as in the window.
    g.controls = std::make_unique<hm::DesktopInput>(g.engine, g.window, *g.widgets, hm::pageHasTouch());
    g.back = std::make_unique<PageBackKey>(g.engine);

    // The logo first, as on a phone; an address with ?scene=NAME starts in that scene instead.
    std::string first = hm::pageStartScene();
    const auto& scenes = g.engine.buildList();
    if (first.empty() || std::find(scenes.begin(), scenes.end(), first) == scenes.end())
        first = scenes.front();
    if (!g.engine.loadSceneNow(first, &error)) {
        std::fprintf(stderr, "hushmoor: %s\n", error.c_str());
        return 2;
    }
    g.previous = emscripten_get_now() / 1000.0;
    // The page calls each frame; main returns to it and the game lives on in `game`.
    emscripten_set_main_loop_arg(runFrame, nullptr, 0, false);
    return 0;
}
