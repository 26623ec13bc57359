// hushmoor in a browser: the game on WebGL 2 and Web Audio, driven by the page's frame callback.
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "content/ContentScenes.h"
#include "front_end/Game.h"
#include "platform/ads/AdService.h"
#include "platform/app/OpenUrl.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWebTransport.h"
#include "platform/core/Log.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/OpenAlDevice.h"
#include "platform/desktop/ViewScaleGovernor.h"
#include "platform/desktop/Window.h"
#include "platform/prefs/Preferences.h"
#include "platform/web/WebRequest.h"
#include "platform/widgets/ButtonShortcut.h"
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

// Touch, keyboard, mouse (looking through pointer lock) and gamepad into the virtual input, the
// swipe input and the widgets. On a touch screen the mouse never captures: the on-screen controls
// are the way to play.
class BrowserControls {
  public:
    BrowserControls(hm::Engine& engine, hm::Window& window, hm::WidgetInput& widgets, bool touch)
        : engine_(engine), window_(window), widgets_(widgets), touchScreen_(touch) {}

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(e.key);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (captured_) {
                    // Mouse pixels work like swipe pixels; the joystick scheme gets a twentieth per pixel.
                    engine_.swipeInput().addAxisDelta("Horizontal1", float(e.motion.xrel));
                    engine_.swipeInput().addAxisDelta("Vertical1", float(-e.motion.yrel));
                    engine_.input().addAxisDelta("Horizontal1", float(e.motion.xrel) / 20.0f);
                    engine_.input().addAxisDelta("Vertical1", float(-e.motion.yrel) / 20.0f);
                } else {
                    widgets_.pointerMove(0, px(e.motion.x), py(e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry these
                if (e.button.button == SDL_BUTTON_RIGHT) engine_.input().setButton("Throw", down);
                if (e.button.button != SDL_BUTTON_LEFT || captured_) break;
                if (down)
                    widgets_.pointerDown(0, px(e.button.x), py(e.button.y));
                else
                    widgets_.pointerUp(0, px(e.button.x), py(e.button.y));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                finger(e.tfinger, e.type);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                    SDL_GameControllerClose(pad_);
                    pad_ = nullptr;
                    padMove_ = {0, 0};
                    setMoveAxes();
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                padButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                    engine_.input().setButton("Throw", e.caxis.value > 12000);
                break;
            default:
                break;
        }
    }

    // Once per frame, before it runs: the back gesture, held sticks, mouse capture, key shortcuts.
    void beforeFrame(double dt) {
        // A back press is one frame down, then up, as a key would be.
        if (backHeld_) {
            engine_.input().setButton("escape", false);
            backHeld_ = false;
        }
        bool back = hm::takePageBackPresses() > 0;
        // Leaving pointer lock takes the browser's Escape for itself: in play that is the back key too.
        const bool locked = pointerLocked();
        if (captured_ && wasLocked_ && !locked) back = true;
        wasLocked_ = locked;
        if (back) {
            engine_.input().setButton("escape", true);
            backHeld_ = true;
        }
        if (pad_) {
            float lx = stick(SDL_CONTROLLER_AXIS_LEFTX), ly = -stick(SDL_CONTROLLER_AXIS_LEFTY);
            float rx = stick(SDL_CONTROLLER_AXIS_RIGHTX), ry = -stick(SDL_CONTROLLER_AXIS_RIGHTY);
            if (lx != padMove_.x || ly != padMove_.y) {
                padMove_ = {lx, ly};
                setMoveAxes();
            }
            // A full right stick sweeps like a swipe of 900 px per second.
            engine_.swipeInput().addAxisDelta("Horizontal1", rx * 900.0f * float(dt));
            engine_.swipeInput().addAxisDelta("Vertical1", ry * 900.0f * float(dt));
            engine_.input().addAxisDelta("Horizontal1", rx * 45.0f * float(dt));
            engine_.input().addAxisDelta("Vertical1", ry * 45.0f * float(dt));
        }
        updateCapture();
        hm::applyButtonShortcuts(engine_);
    }

    void cancelPointers() { widgets_.cancelAllPointers(); }

    ~BrowserControls() {
        if (pad_) SDL_GameControllerClose(pad_);
    }

  private:
    float px(int x) const { return float(x) * window_.pixelScale(); }
    float py(int y) const { return float(y) * window_.pixelScale(); }

    static bool pointerLocked() {
        EmscriptenPointerlockChangeEvent status{};
        return emscripten_get_pointerlock_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isActive;
    }

    float stick(SDL_GameControllerAxis a) const {
        float v = float(SDL_GameControllerGetAxis(pad_, a)) / 32767.0f;
        return std::abs(v) < 0.18f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    }

    // Keys and the left stick together; written only when they change so the touch stick keeps its say.
    void setMoveAxes() {
        float kx = float(held_[SDL_SCANCODE_D] || held_[SDL_SCANCODE_RIGHT]) -
                   float(held_[SDL_SCANCODE_A] || held_[SDL_SCANCODE_LEFT]);
        float ky = float(held_[SDL_SCANCODE_W] || held_[SDL_SCANCODE_UP]) -
                   float(held_[SDL_SCANCODE_S] || held_[SDL_SCANCODE_DOWN]);
        engine_.input().setAxis("Horizontal", std::clamp(kx + padMove_.x, -1.0f, 1.0f));
        engine_.input().setAxis("Vertical", std::clamp(ky + padMove_.y, -1.0f, 1.0f));
    }

    void key(const SDL_KeyboardEvent& k) {
        bool down = k.type == SDL_KEYDOWN;
        if (k.repeat) return;
        SDL_Scancode sc = k.keysym.scancode;
        held_[sc] = down;
        switch (sc) {
            case SDL_SCANCODE_W:
            case SDL_SCANCODE_A:
            case SDL_SCANCODE_S:
            case SDL_SCANCODE_D:
            case SDL_SCANCODE_UP:
            case SDL_SCANCODE_DOWN:
            case SDL_SCANCODE_LEFT:
            case SDL_SCANCODE_RIGHT:
                setMoveAxes();
                break;
            case SDL_SCANCODE_LSHIFT:
            case SDL_SCANCODE_RSHIFT:
                engine_.input().setButton("Run", down);
                break;
            case SDL_SCANCODE_SPACE:
                engine_.input().setButton("Jump", down);
                break;
            case SDL_SCANCODE_E:
                engine_.input().setButton("Use", down);
                break;
            case SDL_SCANCODE_F:
                engine_.input().setButton("Eat", down);
                break;
            case SDL_SCANCODE_TAB:
                engine_.input().setButton("Tasks", down);
                break;
            case SDL_SCANCODE_ESCAPE:
                engine_.input().setButton("escape", down);
                break;
            default:
                break;
        }
    }

    void padButton(uint8_t b, bool down) {
        auto& in = engine_.input();
        switch (b) {
            case SDL_CONTROLLER_BUTTON_A:
                in.setButton("Jump", down);
                break;
            case SDL_CONTROLLER_BUTTON_X:
                in.setButton("Use", down);
                break;
            case SDL_CONTROLLER_BUTTON_Y:
                in.setButton("Eat", down);
                break;
            case SDL_CONTROLLER_BUTTON_B:
                in.setButton("escape", down);
                break;
            case SDL_CONTROLLER_BUTTON_BACK:
                in.setButton("Tasks", down);
                break;
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                in.setButton("Run", down);
                break;
            default:
                break;
        }
    }

    void finger(const SDL_TouchFingerEvent& f, uint32_t type) {
        // Touch ids are large and arbitrary; widgets want small ones, and 0 is the mouse.
        auto it = fingers_.find(f.fingerId);
        int id;
        if (it == fingers_.end()) {
            if (type != SDL_FINGERDOWN) return;
            id = nextFinger_++;
            fingers_[f.fingerId] = id;
        } else {
            id = it->second;
        }
        float x = f.x * float(window_.pixelWidth()), y = f.y * float(window_.pixelHeight());
        if (type == SDL_FINGERDOWN)
            widgets_.pointerDown(id, x, y);
        else if (type == SDL_FINGERMOTION)
            widgets_.pointerMove(id, x, y);
        else {
            widgets_.pointerUp(id, x, y);
            fingers_.erase(f.fingerId);
            if (fingers_.empty()) nextFinger_ = 1;
        }
    }

    // The mouse looks around only in play: a level with its player, no window of the interface open.
    void updateCapture() {
        bool want = !touchScreen_ && engine_.clock().timeScale() > 0 && playing();
        if (want == captured_) return;
        captured_ = want;
        // The page asks for pointer lock at the next click (browsers grant it only for one).
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        if (want) widgets_.cancelAllPointers();
    }

    bool playing() const {
        hm::Scene* s = engine_.scene();
        if (!s || !s->findWithTag("Player")) return false;
        // Any shown window of the level interface (they sit under the canvas, named "...Window").
        bool windowOpen = false;
        s->forEachObject(
            [&](hm::Object& o) {
                const std::string& n = o.name();
                if (n.size() > 6 && n.compare(n.size() - 6, 6, "Window") == 0 && o.activeInHierarchy())
                    windowOpen = true;
            },
            false);
        return !windowOpen;
    }

    hm::Engine& engine_;
    hm::Window& window_;
    hm::WidgetInput& widgets_;
    bool touchScreen_;
    bool captured_ = false, wasLocked_ = false, backHeld_ = false;
    SDL_GameController* pad_ = nullptr;
    hm::Vec2 padMove_{0};
    std::map<SDL_Scancode, bool> held_;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

// Everything the frame callback needs; made once and kept for the page's life.
struct Game {
    hm::BrowserPreferences* prefs = nullptr;
    hm::Window window;
    hm::Engine engine;
    std::unique_ptr<hm::GameServices> services;
    hm::GlRenderer renderer;
    std::unique_ptr<hm::WidgetInput> widgets;
    std::unique_ptr<BrowserControls> controls;
    std::optional<hm::ViewScaleGovernor> governor;
    double previous = 0;
    long frame = 0;
    bool paused = false;
};
Game* game = nullptr;

// clang-format off
EM_JS(int, hm_page_hidden, (), { return document.hidden ? 1 : 0; });
// The main thread's share of the last frame, ms: all of it and the drawing's part.
EM_JS(void, hm_page_frame_work, (double ms, double drawMs), {
    Module.hmWorkMs = ms;
    Module.hmDrawMs = drawMs;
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
        if (paused) g.controls->cancelPointers();
        g.paused = paused;
    }
    if (paused) dt = 0;
    g.controls->beforeFrame(dt);
    const double workStart = emscripten_get_now();
    g.engine.runFrame(dt);
    g.window.swap();
    hm_page_frame_work(emscripten_get_now() - workStart, g.renderer.stats().renderMs);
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
    g.controls = std::make_unique<BrowserControls>(g.engine, g.window, *g.widgets, hm::pageHasTouch());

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
