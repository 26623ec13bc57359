/*
 * Turns pointer events and calls from code into press, release and click. Every hold starts in
 * beginHold() and ends in release(), which keeps held_ and the two events paired; click() stands
 * apart and needs no hold.
 */
#include "platform/widgets/Button.h"

#include "platform/core/Object.h"
#include "platform/widgets/OperationBinding.h"

namespace hm {

std::string Button::owner() const {
    return "Button on \"" + object().name() + "\"";
}

bool Button::click() {
    if (!usable()) return false;
    invokeOperation(onClickTarget, onClickComponent, onClickOperation,
                    onClickHasArgument ? onClickArgument : 0, owner());
    clicked.invoke();
    return true;
}

bool Button::beginHold() {
    if (!usable() || held_) return false;
    // Set before the callbacks run, so a press made from inside one of them is refused.
    held_ = true;
    invokeOperation(onPressTarget, onPressComponent, onPressOperation,
                    onPressHasArgument ? onPressArgument : 0, owner());
    pressed.invoke();
    return true;
}

bool Button::press() {
    if (!beginHold()) return false;
    pressedByCode_ = true;
    return true;
}

bool Button::release() {
    if (!held_) return false;
    // The hold state is cleared before the callbacks, so a nested release() returns false instead
    // of announcing the end twice.
    held_ = false;
    pressedByCode_ = false;
    pressPointer_ = kNoPointer;
    pressOver_ = false;
    invokeOperation(onReleaseTarget, onReleaseComponent, onReleaseOperation,
                    onReleaseHasArgument ? onReleaseArgument : 0, owner());
    released.invoke();
    return true;
}

void Button::pointerPressed(const PointerEvent& e) {
    // A second finger on a button already held changes nothing.
    if (!beginHold()) return;
    pressPointer_ = e.pointerId;
    pressOver_ = true;
}

void Button::pointerDragged(const PointerEvent& e) {
    if (e.pointerId == pressPointer_) pressOver_ = e.over;
}

void Button::pointerReleased(const PointerEvent& e) {
    if (e.pointerId != pressPointer_) return;
    release();
    // Comes after the release, and click() checks usability again, so a button that a release
    // callback disabled is not clicked.
    if (e.over) click();
}

void Button::pointerCancelled(int pointerId) {
    if (pointerId == pressPointer_) release();
}

void Button::onDisabled() {
    // Hiding a held button lets it go, so hold listeners always hear the end of a hold.
    release();
    InteractiveWidget::onDisabled();
}

}  // namespace hm
