#pragma once
#include "platform/core/Component.h"

namespace hm {

class DoorContrScript;
class RigidBody;

// A padlock hung on a locked door. Opening it unlocks the door (without opening it) and lets the
// padlock drop under physics; it disappears 4.7 s later.
class LockControl : public Component {
  public:
    DoorContrScript* door = nullptr;  // first one on this object or its parents, taken when first enabled
    RigidBody* lockBody = nullptr;    // on this object; kinematic while the padlock hangs

    void OpenLock();

    void onCreate() override;
};

}  // namespace hm
