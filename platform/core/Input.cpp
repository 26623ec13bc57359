/*
 * Stores named axes and buttons, and marks each press or release with the number of the frame that
 * should see it. Writers may run between frames: endFrame moves the mark to the next number, and
 * beginFrame with that number makes those edges visible. Axis deltas are summed until endFrame
 * clears them, while held values stay.
 */
#include "platform/core/Input.h"

#include <algorithm>

namespace hm {

float InputManager::axis(const std::string& name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) return 0;
    // Swipe deltas are in pixels per frame and may exceed 1; held values are clamped.
    return it->second.held + it->second.delta;
}

void InputManager::setAxis(const std::string& name, float value) {
    axes_[name].held = std::clamp(value, -1.0f, 1.0f);
}

void InputManager::addAxisDelta(const std::string& name, float delta) { axes_[name].delta += delta; }

bool InputManager::button(const std::string& name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.held;
}

bool InputManager::buttonDown(const std::string& name) const {
    auto it = buttons_.find(name);
    // A press and release within one frame leave held false, yet buttonDown and buttonUp both
    // answer true for that frame.
    return it != buttons_.end() && it->second.downFrame == frame_;
}

bool InputManager::buttonUp(const std::string& name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.upFrame == frame_;
}

bool InputManager::pendingDown(const std::string& name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && edgeFrame_ > frame_ && it->second.downFrame == edgeFrame_;
}

void InputManager::setButton(const std::string& name, bool down) {
    Button& b = buttons_[name];
    // Repeating the current state makes no new edge, so a device may report a held key again and
    // again.
    if (down == b.held) return;
    b.held = down;
    (down ? b.downFrame : b.upFrame) = edgeFrame_;
    // After frame 5 ends, edgeFrame_ is 6 and frame_ is 5: the press is pending. Inside frame 6
    // both are 6 and it counts at once.
    if (edgeFrame_ > frame_) edgesPending_ = true;
    else edgesThisFrame_ = true;
}

void InputManager::beginFrame(uint64_t frame) {
    edgesThisFrame_ = edgesPending_ && edgeFrame_ == frame;
    frame_ = frame;
    edgeFrame_ = frame;
}

void InputManager::endFrame() {
    edgeFrame_ = frame_ + 1;
    edgesPending_ = false;
    for (auto& [name, a] : axes_) a.delta = 0;
}

void InputManager::clear() {
    axes_.clear();
    buttons_.clear();
}

}  // namespace hm
