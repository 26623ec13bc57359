#pragma once
#include <cstdint>

#include "game/GameValues.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace hm {

class Button;
class Object;

// A level's control scheme: the swipe area or the look joystick. Publishes the scheme in force as
// CurrentControlType at once; swaps the visible control set after a short hide-and-show, so a
// press never leaves the look controls half changed under the thumb. Sits on "Canvas" with the
// level UI controller.
class ControlTypeScript : public Component {
  public:
    // The scheme in force in the level: 0 swipe, 1 joystick.
    static inline int32_t& CurrentControlType = hm::CurrentControlType;

    Button* joystickButton = nullptr;    // second child: chosen mark
    Button* swipeButton = nullptr;       // second child: chosen mark
    Object* swipeControls = nullptr;     // shown only under swipe controls
    Object* joystickControls = nullptr;  // shown only under joystick controls

    static constexpr float kSwitchStep = 1.1f;  // s of game time before hiding, then before showing

    void onStart() override;

    void ChooseSwContr();
    void ChooseJoystContr();
    void ChangeContr();
    void SetActiveContrTypeSign();

  private:
    Routine switchControls();
};

}  // namespace hm
