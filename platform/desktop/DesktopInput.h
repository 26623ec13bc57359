#pragma once
#include <SDL2/SDL.h>

#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/widgets/WidgetInput.h"

namespace hm {

class Window;

// The name the binding table knows a key, mouse button or gamepad button by ("" for none).
std::string inputNameOfScancode(SDL_Scancode code);
std::string inputNameOfMouseButton(uint8_t button);
std::string inputNameOfPadButton(uint8_t button);

// How looking and the sticks feel; the desktop settings set these.
struct LookTuning {
    float stickDeadZone = 0.18f;           // share of a stick's travel that counts as centred
    float rightStickSpeed = 900.0f;        // swipe pixels per second at full right stick
    float triggerThreshold = 0.37f;        // share of a trigger's travel that counts as pressed
    float mouseDegreesPerCount = 0.05f;    // the mouse turns the view this much per count, both ways
    bool invertMouseY = false, invertGamepadY = false;
};

// Keyboard, mouse, gamepad and touch events of the window into the engine: keys and buttons by
// name through the engine's input router (so they follow the binding table), mouse motion and the
// right stick into the look axes, the left stick into the move axes, pointers into the widgets.
class DesktopInput {
  public:
    DesktopInput(Engine& engine, Window& window, WidgetInput& widgets, bool touch);
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    void handle(const SDL_Event& e);
    // Once per frame, before it runs: held sticks, mouse capture, key shortcuts.
    void beforeFrame(double dt);

    LookTuning& tuning() { return tuning_; }
    bool gamepadConnected() const { return pad_ != nullptr; }
    // A gamepad in use was pulled out since the last call.
    bool takeGamepadLost();

  private:
    float px(int x) const;
    float py(int y) const;
    float stick(SDL_GameControllerAxis a) const;
    void input(const std::string& name, bool down);
    void finger(const SDL_TouchFingerEvent& f, uint32_t type);
    void updateCapture();
    bool playing() const;

    Engine& engine_;
    Window& window_;
    WidgetInput& widgets_;
    LookTuning tuning_;
    bool touchMode_;  // --touch: the mouse is a finger and touch is always the input in use
    bool captured_ = false;
    bool gamepadLost_ = false;
    SDL_GameController* pad_ = nullptr;
    bool leftTrigger_ = false, rightTrigger_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

}  // namespace hm
