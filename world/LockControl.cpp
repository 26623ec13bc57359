#include "world/LockControl.h"

#include "platform/core/Object.h"
#include "platform/physics/RigidBody.h"
#include "world/DoorContrScript.h"

namespace hm {

namespace {
constexpr float kFallenLockLifetime = 4.7f;  // s the open padlock lies about before it goes
}

void LockControl::onCreate() {
    door = object().getComponentInParent<DoorContrScript>();
    lockBody = object().getComponent<RigidBody>();
}

void LockControl::OpenLock() {
    if (door) door->isUnlocked = true;
    object().setParent(nullptr, true);
    if (lockBody) {
        lockBody->isKinematic = false;
        lockBody->wakeUp();
    }
    object().removeAfter(kFallenLockLifetime);
    // The aim ray offers the lock button only for objects tagged "Lock".
    object().setTag("Untagged");
}

}  // namespace hm
