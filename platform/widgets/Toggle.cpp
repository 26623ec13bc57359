/*
 * Flips a two-state switch from pointers, code or scene data, with settle as the one place where
 * isOn_ is compared with reported_ and a difference is announced.
 */
#include "platform/widgets/Toggle.h"

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/widgets/OperationBinding.h"

namespace hm {

void Toggle::settle(bool notify) {
    if (isOn_ == reported_) return;
    // Recorded before anyone is called, so a listener that sets the same state again finds nothing
    // to report.
    reported_ = isOn_;
    if (!notify) return;
    const bool on = isOn_;
    invokeOperation(onChangeTarget, onChangeComponent, onChangeOperation, on ? 1 : 0,
                    "Toggle on \"" + object().name() + "\"");
    valueChanged.invoke(on);
}

void Toggle::setIsOn(bool on) {
    isOn_ = on;
    settle(true);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    // The silent path still updates reported_, otherwise the next onUpdate would announce this
    // change.
    settle(false);
}

bool Toggle::click() {
    if (!usable()) return false;
    setIsOn(!isOn_);
    return true;
}

void Toggle::pointerPressed(const PointerEvent& e) {
    if (!usable() || pressPointer_ != kNoPointer) return;
    pressPointer_ = e.pointerId;
    pressOver_ = true;
}

void Toggle::pointerDragged(const PointerEvent& e) {
    if (e.pointerId == pressPointer_) pressOver_ = e.over;
}

void Toggle::pointerReleased(const PointerEvent& e) {
    if (e.pointerId != pressPointer_) return;
    // The press is cleared before click, so listeners already see the toggle released.
    pressPointer_ = kNoPointer;
    pressOver_ = false;
    if (e.over) click();
}

void Toggle::pointerCancelled(int pointerId) {
    if (pointerId != pressPointer_) return;
    pressPointer_ = kNoPointer;
    pressOver_ = false;
}

}  // namespace hm
