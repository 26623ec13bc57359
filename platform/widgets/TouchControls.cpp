/*
 * Turns pointer movement into virtual axis values. Joystick sets axes that stay as written until
 * the next drag or letGo, and both paths end in write, which also places the knob. SwipeArea
 * instead adds pixel deltas for the pointers listed in the first count_ slots of pointers_.
 */
#include "platform/widgets/TouchControls.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace hm {

void Joystick::pointerPressed(const PointerEvent& e) {
    if (held() || !isActiveAndEnabled()) return;  // one finger steers it at a time
    pointer_ = e.pointerId;
    follow(e);
}

void Joystick::pointerDragged(const PointerEvent& e) {
    if (e.pointerId == pointer_) follow(e);
}

void Joystick::pointerReleased(const PointerEvent& e) {
    if (e.pointerId == pointer_) letGo();
}

void Joystick::pointerCancelled(int pointerId) {
    if (pointerId == pointer_) letGo();
}

void Joystick::onDisabled() {
    // A stick hidden mid-drag must not leave the player walking.
    if (held() || axes_ != Vec2(0)) letGo();
}

void Joystick::follow(const PointerEvent& e) {
    const float w = e.screenSize.x, h = e.screenSize.y;
    Rect base = rectInCanvas(w, h);
    float scale = scaleFor(w, h);
    // Screen y grows downwards, the stick's up is positive.
    Vec2 pointerInCanvas(e.position.x / scale, (h - e.position.y) / scale);
    Vec2 offset = pointerInCanvas - base.center();
    travel_ = radius > 0 ? radius : std::min(base.width, base.height) * 0.5f;
    // With a travel of 100, an offset of (30, 40) gives (0.3, 0.4); an offset of (300, 400) has
    // length 5 and is cut to (0.6, 0.8). A base without size gives no deflection instead of a
    // division by zero.
    Vec2 v = travel_ > 0 ? offset / travel_ : Vec2(0);
    float length = glm::length(v);
    if (length > 1) v /= length;
    axes_ = v;
    write();
}

void Joystick::letGo() {
    pointer_ = kNoPointer;
    axes_ = Vec2(0);
    write();
}

void Joystick::write() {
    InputManager& input = engine().input();
    input.setAxis(horizontalAxis, axes_.x);
    input.setAxis(verticalAxis, axes_.y);
    if (knob && !knob->removed()) knob->position = knobOffset();
}

bool SwipeArea::holds(int pointerId) const {
    return std::find(pointers_.begin(), pointers_.begin() + count_, pointerId) != pointers_.begin() + count_;
}

// Order does not matter here, so the last id fills the gap: removing 4 from [4, 7, 9] leaves [9,
// 7].
void SwipeArea::forget(int pointerId) {
    auto end = pointers_.begin() + count_;
    auto it = std::find(pointers_.begin(), end, pointerId);
    if (it == end) return;
    *it = pointers_[count_ - 1];
    --count_;
}

void SwipeArea::pointerPressed(const PointerEvent& e) {
    if (!isActiveAndEnabled() || holds(e.pointerId) || count_ == kMaxPointers) return;
    pointers_[count_++] = e.pointerId;
}

void SwipeArea::pointerDragged(const PointerEvent& e) {
    if (!holds(e.pointerId)) return;
    InputManager& input = engine().swipeInput();
    input.addAxisDelta(horizontalAxis, e.delta.x);
    input.addAxisDelta(verticalAxis, -e.delta.y);
}

void SwipeArea::pointerReleased(const PointerEvent& e) {
    // The last stretch before lifting still counts.
    if (e.delta != Vec2(0)) pointerDragged(e);
    // Must come after the final drag, because pointerDragged ignores a pointer that is no longer
    // held.
    forget(e.pointerId);
}

void SwipeArea::pointerCancelled(int pointerId) {
    forget(pointerId);
}

}  // namespace hm
