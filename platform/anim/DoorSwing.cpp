/*
 * Turns a hinge between a closed and an open angle, following one bool of the controller on the
 * same object. The rotation found at start counts as closed, and each update steps the angle and
 * resets the hinge from that pose.
 */
#include "platform/anim/DoorSwing.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace hm {

void DoorSwing::onStart() {
    controller_ = object().getComponent<AnimationController>();
    hinge_ = hinge.empty() ? &object() : object().findPath(hinge);
    if (hinge_ == &object() && !hinge.empty()) hinge_ = nullptr;  // the path led nowhere
    if (!controller_) logLine("DoorSwing on \"" + object().name() + "\" has no AnimationController.");
    if (!hinge_) logLine("DoorSwing on \"" + object().name() + "\" finds no hinge \"" + hinge + "\".");
    if (hinge_) closed_ = hinge_->localRotation();
}

float DoorSwing::openFraction() const {
    // A negative openAngle works too, as the angle then has the same sign: -45 of -90 gives 0.5.
    return openAngle == 0.0f ? 0.0f : std::clamp(angle_ / openAngle, 0.0f, 1.0f);
}

bool DoorSwing::isFullyOpen() const {
    return openAngle != 0.0f && angle_ == openAngle;
}

void DoorSwing::onUpdate() {
    if (!controller_ || !hinge_) return;
    float target = controller_->getBool(parameter) ? openAngle : 0.0f;
    float stepSize = std::max(0.0f, speed) * engine().clock().deltaTime();
    float before = angle_;
    // Clamping lands exactly on the target, which the equality tests rely on: from 90 towards 95
    // an 18 degree step stops at 95.
    if (angle_ < target)
        angle_ = std::min(target, angle_ + stepSize);
    else if (angle_ > target)
        angle_ = std::max(target, angle_ - stepSize);
    moving_ = angle_ != target;
    if (angle_ != before) apply();
    // At rest it stays so until its controller's parameters change, which wakes it: most doors,
    // most frames. (The open angle is read when it next moves.)
    if (!moving_) engine().restUpdate(*this);
}

void DoorSwing::apply() {
    float l = glm::length(axis);
    // An axis of zero length cannot be normalised, so kUp stands in.
    Vec3 a = l > 1e-6f ? axis / l : kUp;
    hinge_->setLocalRotation(glm::angleAxis(glm::radians(angle_), a) * closed_);
}

}  // namespace hm
