/*
 * Null-tolerant switches for objects and buttons, and two functions built on them that make a pair
 * of control-scheme buttons follow one number. Marks and pressability are set separately, so a
 * full refresh takes both calls.
 */
#include "front_end/MenuWidgets.h"

#include "platform/core/Object.h"
#include "platform/widgets/Button.h"

namespace hm {

void setShown(Object* object, bool shown) {
    if (object) object->setActive(shown);
}

void setInteractable(Button* button, bool interactable) {
    if (button) button->interactable = interactable;
}

Object* childOf(Button* button, size_t index) {
    return button ? button->object().child(index) : nullptr;
}

void showControlMarks(Button* swipeButton, Button* joystickButton, int contrType) {
    setShown(childOf(swipeButton, 1), false);
    setShown(childOf(joystickButton, 1), false);
    if (contrType == 0) {
        setShown(childOf(swipeButton, 1), true);
        setShown(childOf(joystickButton, 1), false);
    } else if (contrType == 1) {
        setShown(childOf(swipeButton, 1), false);
        setShown(childOf(joystickButton, 1), true);
    }
}

bool setControlButtons(Button* swipeButton, Button* joystickButton, int contrType) {
    // Without this early return a value such as 2 would pass both tests below and make both
    // buttons pressable.
    if (contrType != 0 && contrType != 1) return false;
    setInteractable(swipeButton, contrType != 0);
    setInteractable(joystickButton, contrType != 1);
    return true;
}

}  // namespace hm
