#pragma once
#include <vector>

#include "platform/core/Component.h"

namespace hm {

class Object;

// Parts of the level interface that differ on one level: when the level starts on it, `shown` are
// shown and `hidden` hidden (the last house's win window says the game is over). Put it on an
// object that is active from the start, such as the "Canvas".
class LevelVariant : public Component {
  public:
    int level = 0;                // the level number it applies to
    std::vector<Object*> shown;   // shown on that level (scene data keeps them hidden elsewhere)
    std::vector<Object*> hidden;  // hidden on that level

    void onStart() override;
};

// Shows the one of its three objects that suits the controls in use, and hides the others: keys
// and mouse on a desktop (KeysAndMouse), else the touch scheme chosen in the options (swipe or
// look stick). On a window, it follows a scheme changed while the window is open.
class ControlsVariant : public Component {
  public:
    // The look controls of each scheme; only the one in force is shown.
    Object* swipe = nullptr;         // a swipe area (control type 0)
    Object* joystick = nullptr;      // a look stick (control type 1)
    Object* keysAndMouse = nullptr;  // the mouse, while keys and mouse are in use

    void onEnabled() override;
    void onUpdate() override;

  private:
    void apply();
};

}  // namespace hm
