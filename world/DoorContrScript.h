#pragma once
#include "platform/core/Component.h"

namespace hm {

class AnimationController;

// A door opened and closed through its animation controller's bool "OpenDoor".
class DoorContrScript : public Component {
  public:
    bool isOpen = false;                      // the door was last told to open
    bool isUnlocked = true;                   // the player may operate it; a padlocked door starts false
    AnimationController* animator = nullptr;  // on this object, taken when first enabled

    void OpenDoor();
    void CloseDoor();

    void onCreate() override;
};

}  // namespace hm
