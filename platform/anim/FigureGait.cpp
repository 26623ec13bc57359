/*
 * Computes a walking, running, breathing or staggering pose from a speed and a dizzy flag, and
 * writes it to the figure's parts. At start the parts are looked up and their rest poses stored.
 * Each update advances looping phases, blends the amplitudes and poses every part afresh from its
 * rest pose, so no error builds up in the transforms.
 */
#include "platform/anim/FigureGait.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace hm {

namespace {

constexpr float kTurn = 6.28318530718f;

float smooth(float edge0, float edge1, float x) {
    // Equal or reversed edges would break the division below, so they act as a plain step at
    // edge1.
    if (edge1 <= edge0) return x >= edge1 ? 1.0f : 0.0f;
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Eases value towards target at `rate` per second, frame-rate independent.
float approach(float value, float target, float rate, float dt) {
    // Two steps of 0.05 s close the gap exactly as far as one of 0.1 s; at rate 10 that leaves
    // about 37% of it.
    return target + (value - target) * std::exp(-rate * dt);
}

Quat pitch(float degrees) {
    return glm::angleAxis(glm::radians(degrees), kRight);
}
Quat roll(float degrees) {
    return glm::angleAxis(glm::radians(degrees), kForward);
}

// The first object named `name` below `root`, depth first.
Object* findBelow(const Object& root, const std::string& name) {
    for (size_t i = 0; i < root.childCount(); ++i) {
        Object* c = root.child(i);
        if (c->name() == name) return c;
        if (Object* deeper = findBelow(*c, name)) return deeper;
    }
    return nullptr;
}

}  // namespace

FigureGait::Part FigureGait::find(const std::string& path) const {
    Part p;
    if (path.empty()) return p;
    p.object = object().findPath(path);
    // A path that leads nowhere, or back to the figure itself, is tried again as a plain name.
    if (!p.object || p.object == &object()) p.object = findBelow(object(), path);
    if (p.object) {
        p.restPosition = p.object->localPosition();
        p.restRotation = p.object->localRotation();
    }
    return p;
}

void FigureGait::onStart() {
    controller_ = object().getComponent<AnimationController>();
    if (!controller_) logLine("FigureGait on \"" + object().name() + "\" has no AnimationController.");
    body_ = find(body);
    head_ = find(head);
    leftArm_ = find(leftArm);
    rightArm_ = find(rightArm);
    leftLeg_ = find(leftLeg);
    rightLeg_ = find(rightLeg);
}

void FigureGait::pose(Part& part, const Vec3& offset, const Quat& turn) {
    if (!part.object) return;
    part.object->setLocalPosition(part.restPosition + offset);
    // Multiplying on the right turns the part about its own axes, not its parent's.
    part.object->setLocalRotation(part.restRotation * turn);
}

void FigureGait::onUpdate() {
    if (!controller_) return;
    float dt = engine().clock().deltaTime();
    float speed = std::max(0.0f, controller_->getFloat(speedParameter));
    bool dizzy = controller_->getBool(dizzyParameter);

    // Cadence follows speed: one cycle per stride length travelled.
    cadence_ = strideLength > 0 ? speed / strideLength : 0.0f;
    // Wrapping keeps the phase small, so it loses no precision on a long walk.
    phase_ = std::fmod(phase_ + cadence_ * dt, 1.0f);
    float run = smooth(walkSpeed, runSpeed, speed);
    // Blends in from standing over the first few tenths of a m/s, and eases back out.
    moving_ = approach(moving_, std::clamp(speed / 0.4f, 0.0f, 1.0f), 10.0f, dt);
    // With the default settings 2 m/s gives run = 0.104, so the full swing is 25 + 25 * 0.104 =
    // 27.6 degrees.
    legSwing_ = moving_ * (walkLegSwing + (runLegSwing - walkLegSwing) * run);
    float armSwing = moving_ * (walkArmSwing + (runArmSwing - walkArmSwing) * run);
    float swing = std::sin(kTurn * phase_);

    breath_ = std::fmod(breath_ + breathRate * dt, 1.0f);
    // Breathing fades out as the gait fades in.
    float breathing = (1 - moving_) * breathDepth * std::sin(kTurn * breath_);
    // Two steps per cycle: the body rises at each.
    float bob = moving_ * bobHeight * std::fabs(swing);

    // At this slower rate about 5% of the change is still to come after one second.
    dizzy_ = approach(dizzy_, dizzy ? 1.0f : 0.0f, 3.0f, dt);
    swayPhase_ = std::fmod(swayPhase_ + dizzyRate * dt, 1.0f);
    float sway = dizzy_ * dizzySway * std::sin(kTurn * swayPhase_);
    // The stagger: the body drifts sideways with the sway and the head lags behind it.
    float drift = dizzy_ * 0.06f * std::sin(kTurn * swayPhase_);

    pose(body_, Vec3(drift, bob + breathing, 0), pitch(runLean * run * moving_) * roll(sway));
    pose(head_, Vec3(0, breathing * 0.5f, 0),
         roll(-0.6f * sway) * pitch(dizzy_ * 8.0f * std::sin(kTurn * swayPhase_ * 2.0f)));
    pose(leftLeg_, Vec3(0), pitch(legSwing_ * swing));
    pose(rightLeg_, Vec3(0), pitch(-legSwing_ * swing));
    // Each arm swings against the leg on its own side, hence the signs opposite to the two lines
    // above.
    pose(leftArm_, Vec3(0), pitch(-armSwing * swing) * roll(dizzy_ * 10.0f));
    pose(rightArm_, Vec3(0), pitch(armSwing * swing) * roll(-dizzy_ * 10.0f));
}

}  // namespace hm
