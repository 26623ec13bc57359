/*
 * Turns SDL events into engine input. Keys and buttons become names for the router, while pointers
 * go to the widgets. handle() reacts to events as they arrive; beforeFrame() then polls what sends
 * no event while held, the sticks, and decides whether the mouse is captured. That captured state
 * steers the next events: captured motion turns the view and the left button becomes a named
 * input, otherwise both act on the widgets. The router's last device is updated along the way and
 * in turn affects capture.
 */
#include "platform/desktop/DesktopInput.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/Window.h"
#include "platform/prefs/Preferences.h"
#include "platform/widgets/ButtonShortcut.h"

namespace hm {

namespace {
constexpr float kPitchShare = 0.6f;  // the look turns up and down at this share of its speed
}

// SDL numbers A to Z, 1 to 9 and F1 to F12 in unbroken runs, so an offset gives the name:
// SDL_SCANCODE_C is two past A and gives "c". The 0 key comes after 9 in that order, which is why
// it has its own case. Scancodes name physical positions, so the names don't follow the keyboard
// layout.
std::string inputNameOfScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return std::string(1, char('a' + (code - SDL_SCANCODE_A)));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return std::string(1, char('1' + (code - SDL_SCANCODE_1)));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return "f" + std::to_string(1 + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_0: return "0";
        case SDL_SCANCODE_UP: return "up";
        case SDL_SCANCODE_DOWN: return "down";
        case SDL_SCANCODE_LEFT: return "left";
        case SDL_SCANCODE_RIGHT: return "right";
        // Both keys feed one named input, so a binding to "return" answers to either. The same
        // goes for Escape and the back key below.
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return "return";
        case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: return "escape";
        case SDL_SCANCODE_TAB: return "tab";
        case SDL_SCANCODE_SPACE: return "space";
        case SDL_SCANCODE_BACKSPACE: return "backspace";
        case SDL_SCANCODE_LSHIFT: return "lshift";
        case SDL_SCANCODE_RSHIFT: return "rshift";
        case SDL_SCANCODE_LCTRL: return "lctrl";
        case SDL_SCANCODE_RCTRL: return "rctrl";
        case SDL_SCANCODE_LALT: return "lalt";
        case SDL_SCANCODE_RALT: return "ralt";
        case SDL_SCANCODE_CAPSLOCK: return "capslock";
        case SDL_SCANCODE_INSERT: return "insert";
        case SDL_SCANCODE_DELETE: return "delete";
        case SDL_SCANCODE_HOME: return "home";
        case SDL_SCANCODE_END: return "end";
        case SDL_SCANCODE_PAGEUP: return "pageup";
        case SDL_SCANCODE_PAGEDOWN: return "pagedown";
        case SDL_SCANCODE_MINUS: return "minus";
        case SDL_SCANCODE_EQUALS: return "equals";
        case SDL_SCANCODE_LEFTBRACKET: return "leftbracket";
        case SDL_SCANCODE_RIGHTBRACKET: return "rightbracket";
        case SDL_SCANCODE_SEMICOLON: return "semicolon";
        case SDL_SCANCODE_APOSTROPHE: return "apostrophe";
        case SDL_SCANCODE_COMMA: return "comma";
        case SDL_SCANCODE_PERIOD: return "period";
        case SDL_SCANCODE_SLASH: return "slash";
        case SDL_SCANCODE_BACKSLASH: return "backslash";
        case SDL_SCANCODE_GRAVE: return "grave";
        default: return "";
    }
}

// A button without a name gives "", which input() drops, so extra mouse buttons have no effect.
std::string inputNameOfMouseButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return "mouse:left";
        case SDL_BUTTON_RIGHT: return "mouse:right";
        case SDL_BUTTON_MIDDLE: return "mouse:middle";
        default: return "";
    }
}

std::string inputNameOfPadButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "pad:a";
        case SDL_CONTROLLER_BUTTON_B: return "pad:b";
        case SDL_CONTROLLER_BUTTON_X: return "pad:x";
        case SDL_CONTROLLER_BUTTON_Y: return "pad:y";
        case SDL_CONTROLLER_BUTTON_BACK: return "pad:back";
        case SDL_CONTROLLER_BUTTON_START: return "pad:start";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "pad:guide";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "pad:up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "pad:down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "pad:left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "pad:right";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "pad:lb";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "pad:rb";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "pad:ls";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "pad:rs";
        default: return "";
    }
}

DesktopInput::DesktopInput(Engine& engine, Window& window, WidgetInput& widgets, bool touch)
    : engine_(engine), window_(window), widgets_(widgets), touchMode_(touch) {
    // Sets the device before the first event, so touch mode doesn't have to wait for a finger.
    if (touch) engine_.inputRouter().setLastDevice(InputDevice::Touch);
}

DesktopInput::~DesktopInput() {
    if (pad_) SDL_GameControllerClose(pad_);
}

// SDL gives mouse positions in window units, while the widgets are given pixels. At a pixel scale
// of 2, x = 100 becomes 200.
float DesktopInput::px(int x) const { return float(x) * window_.pixelScale(); }
float DesktopInput::py(int y) const { return float(y) * window_.pixelScale(); }

// In touch mode the device is set after the input is passed on, so Touch stands whatever setInput
// made of the name.
void DesktopInput::input(const std::string& name, bool down) {
    if (name.empty()) return;
    engine_.inputRouter().setInput(name, down);
    if (touchMode_) engine_.inputRouter().setLastDevice(InputDevice::Touch);
}

void DesktopInput::handle(const SDL_Event& e) {
    InputRouter& router = engine_.inputRouter();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Repeats are dropped, so a held key gives one press and one release.
            if (!e.key.repeat) input(inputNameOfScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            // SDL can also report a touch as mouse motion; the finger events already deliver it.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (captured_) {
                // The mouse turns by a fixed angle per count whatever the touch look speed is: the
                // look scales what it reads by that speed (a twentieth of it for swipe amounts, and
                // 0.6 of it up and down), so the amounts given here undo that.
                float speed = preferences().getFloat("Sensitivity");
                // Written as a negated test so that a NaN falls back to 5 as well as zero and
                // negative values.
                if (!(speed > 0)) speed = 5;
                // At speed 5 and 0.05 degrees per count, 10 counts give dx = 10 * 0.05 / 5 = 0.1,
                // and the swipe axis gets 0.1 * 20 = 2. The look's own scaling, 2 / 20 * 5, brings
                // back the 0.5 degrees wanted.
                const float dx = float(e.motion.xrel) * tuning_.mouseDegreesPerCount / speed;
                // SDL's y grows downwards, so it is negated unless inverted. The extra division by
                // 0.6 makes up for the slower pitch, so equal counts turn equally far both ways.
                const float dy = float(tuning_.invertMouseY ? e.motion.yrel : -e.motion.yrel) *
                                 tuning_.mouseDegreesPerCount / (speed * kPitchShare);
                engine_.swipeInput().addAxisDelta("Horizontal1", dx * 20.0f);
                engine_.swipeInput().addAxisDelta("Vertical1", dy * 20.0f);
                engine_.input().addAxisDelta("Horizontal1", dx);
                engine_.input().addAxisDelta("Vertical1", dy);
                router.setLastDevice(touchMode_ ? InputDevice::Touch : InputDevice::Keyboard);
            } else {
                widgets_.pointerMove(0, px(e.motion.x), py(e.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry these
            // The left button is the pointer on the widgets; it also counts for the device in use.
            if (e.button.button == SDL_BUTTON_LEFT) {
                router.setLastDevice(touchMode_ ? InputDevice::Touch : InputDevice::Keyboard);
                if (captured_) {
                    input("mouse:left", down);
                    break;
                }
                // The press may have reached the router while the mouse was captured. Passing on
                // the release here keeps "mouse:left" from staying down when capture ends in
                // between.
                if (!down) router.setInput("mouse:left", false);
                if (down) widgets_.pointerDown(0, px(e.button.x), py(e.button.y));
                else widgets_.pointerUp(0, px(e.button.x), py(e.button.y));
                break;
            }
            input(inputNameOfMouseButton(e.button.button), down);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            router.setLastDevice(InputDevice::Touch);
            finger(e.tfinger, e.type);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // The first gamepad is kept and later ones are ignored while it is open. Here the
            // event's which is a device index, as SDL_GameControllerOpen expects; in the removal
            // event it is an instance id.
            if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                // Forgotten with the pad, so the first pull on its successor counts as a change.
                leftTrigger_ = rightTrigger_ = false;
                // Only the loss of the device in use is noted; unplugging an idle pad goes
                // unreported.
                if (router.lastDevice() == InputDevice::Gamepad) gamepadLost_ = true;
                router.releaseDevice(InputDevice::Gamepad);
                // Another one still plugged in takes over.
                for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
                    if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            input(inputNameOfPadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // Triggers arrive as axes, so they are turned into buttons here. The remembered state
            // lets only a crossing of the threshold through: at 0.37 a value of 12124 out of 32767
            // is the first that counts as pressed, and further movement above it sends nothing.
            // Stick axes leave at once, since beforeFrame() reads them.
            bool* trigger = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT  ? &rightTrigger_
                            : e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? &leftTrigger_
                                                                               : nullptr;
            if (!trigger) break;
            bool down = float(e.caxis.value) / 32767.0f > tuning_.triggerThreshold;
            if (down == *trigger) break;
            *trigger = down;
            input(trigger == &rightTrigger_ ? "pad:rt" : "pad:lt", down);
            break;
        }
        default: break;
    }
}

// Reading clears the flag, so each loss is reported once.
bool DesktopInput::takeGamepadLost() {
    bool lost = gamepadLost_;
    gamepadLost_ = false;
    return lost;
}

// Needs an open pad. SDL's axes run from -32768 to 32767, so the clamp trims the slight overshoot
// at the negative end.
float DesktopInput::stick(SDL_GameControllerAxis a) const {
    float v = std::clamp(float(SDL_GameControllerGetAxis(pad_, a)) / 32767.0f, -1.0f, 1.0f);
    // Past the dead zone the stick starts from 0 again, so small deflections stay fine.
    float dead = std::clamp(tuning_.stickDeadZone, 0.0f, 0.9f);
    float m = std::abs(v);
    // With a dead zone of 0.18, a deflection of 0.59 gives (0.59 - 0.18) / 0.82 = 0.5, and full
    // travel still gives 1. The cap of 0.9 on the dead zone keeps the divisor away from zero.
    return m <= dead ? 0.0f : std::copysign((m - dead) / (1 - dead), v);
}

void DesktopInput::beforeFrame(double dt) {
    if (pad_) {
        // SDL's stick y is positive downwards; both sticks are flipped so that up is positive.
        Vec2 move{stick(SDL_CONTROLLER_AXIS_LEFTX), -stick(SDL_CONTROLLER_AXIS_LEFTY)};
        float rx = stick(SDL_CONTROLLER_AXIS_RIGHTX), ry = -stick(SDL_CONTROLLER_AXIS_RIGHTY);
        if (tuning_.invertGamepadY) ry = -ry;
        InputRouter& router = engine_.inputRouter();
        // Sent even when centred, otherwise the last deflection would stand after the stick is let
        // go.
        router.setMoveStick(move);
        // Only a stick outside its dead zone claims the device, so a pad lying idle doesn't take
        // it from the keyboard.
        if (move.x != 0 || move.y != 0 || rx != 0 || ry != 0)
            router.setLastDevice(touchMode_ ? InputDevice::Touch : InputDevice::Gamepad);
        // A full right stick sweeps like a swipe of rightStickSpeed px per second; the joystick
        // scheme gets a twentieth of it, as it does of the mouse.
        float speed = tuning_.rightStickSpeed * float(dt);
        // At 900 px per second and a frame of 1/60 s, a full stick adds 15 to the swipe axis and
        // 0.75 to the joystick one. Scaling by dt keeps the turn rate the same at any frame rate.
        engine_.swipeInput().addAxisDelta("Horizontal1", rx * speed);
        engine_.swipeInput().addAxisDelta("Vertical1", ry * speed);
        engine_.input().addAxisDelta("Horizontal1", rx * speed / 20.0f);
        engine_.input().addAxisDelta("Vertical1", ry * speed / 20.0f);
    }
    // Runs after the sticks because it reads the last device, which they may just have changed.
    updateCapture();
    applyButtonShortcuts(engine_);
}

// Gives each finger a small id at its press and keeps it until release.
void DesktopInput::finger(const SDL_TouchFingerEvent& f, uint32_t type) {
    // Touch ids are large and arbitrary; widgets want small ones, and 0 is the mouse.
    auto it = fingers_.find(f.fingerId);
    int id;
    if (it == fingers_.end()) {
        // A move or release whose press was never seen has no id and is ignored.
        if (type != SDL_FINGERDOWN) return;
        id = nextFinger_++;
        fingers_[f.fingerId] = id;
    } else {
        id = it->second;
    }
    // SDL gives finger positions as shares of the window: 0.5 on a width of 1280 pixels is 640.
    float x = f.x * float(window_.pixelWidth()), y = f.y * float(window_.pixelHeight());
    if (type == SDL_FINGERDOWN) widgets_.pointerDown(id, x, y);
    else if (type == SDL_FINGERMOTION) widgets_.pointerMove(id, x, y);
    else {
        widgets_.pointerUp(id, x, y);
        fingers_.erase(f.fingerId);
        // Numbering starts over only once no finger is down, so an id still in use is never handed
        // out twice.
        if (fingers_.empty()) nextFinger_ = 1;
    }
}

// The mouse looks around only in play: a level with its player, no window of the interface open.
void DesktopInput::updateCapture() {
    // A time scale of 0 frees the mouse, as do losing focus and a touch.
    bool want = !touchMode_ && window_.focused() && engine_.clock().timeScale() > 0 && playing() &&
                engine_.inputRouter().lastDevice() != InputDevice::Touch;
    // Everything below runs only when capture changes, not in each frame.
    if (want == captured_) return;
    captured_ = want;
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
    // Once captured, mouse moves and left releases no longer reach the widgets, so a press in
    // progress there would never end by itself.
    if (want) widgets_.cancelAllPointers();
}

bool DesktopInput::playing() const {
    Scene* s = engine_.scene();
    // findWithTag skips inactive objects, so an inactive player doesn't count as play.
    if (!s || !s->findWithTag("Player")) return false;
    // Any shown window of the level interface (they sit under the canvas, named "...Window").
    bool windowOpen = false;
    s->forEachObject(
        [&](Object& o) {
            const std::string& n = o.name();
            // The name must be longer than the suffix: "ShopWindow" is compared from position 4
            // and matches, while plain "Window" doesn't.
            if (n.size() > 6 && n.compare(n.size() - 6, 6, "Window") == 0 && o.activeInHierarchy())
                windowOpen = true;
        },
        false);
    return !windowOpen;
}

}  // namespace hm
