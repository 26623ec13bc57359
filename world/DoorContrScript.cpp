#include "world/DoorContrScript.h"

#include "platform/anim/AnimationController.h"
#include "platform/core/Object.h"

namespace hm {

void DoorContrScript::onCreate() {
    animator = object().getComponent<AnimationController>();
}

void DoorContrScript::OpenDoor() {
    // A door told to move before it was ever shown still finds its controller.
    if (!animator) animator = object().getComponent<AnimationController>();
    if (animator) animator->setBool("OpenDoor", true);
    isOpen = true;
}

void DoorContrScript::CloseDoor() {
    if (!animator) animator = object().getComponent<AnimationController>();
    if (animator) animator->setBool("OpenDoor", false);
    isOpen = false;
}

}  // namespace hm
