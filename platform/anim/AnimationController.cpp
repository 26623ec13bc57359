/*
 * Keeps named animation values in a list searched by name and wakes the object's components when
 * one changes. Setters create a missing entry, getters do not. An entry holds a float and a bool
 * side by side, so setting one leaves the other alone.
 */
#include "platform/anim/AnimationController.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hm {

AnimationController::Parameter* AnimationController::find(const std::string& name) {
    for (auto& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

const AnimationController::Parameter* AnimationController::find(const std::string& name) const {
    for (auto& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

void AnimationController::setFloat(const std::string& name, float value) {
    Parameter* p = find(name);
    if (!p) p = &parameters_.emplace_back(Parameter{name}), changed();
    // Writing the value already held wakes nothing, so a parameter may be set every frame without
    // keeping a resting reader awake.
    if (p->number != value) changed();
    p->number = value;
}

float AnimationController::getFloat(const std::string& name) const {
    const Parameter* p = find(name);
    return p ? p->number : 0.0f;
}

void AnimationController::setBool(const std::string& name, bool value) {
    Parameter* p = find(name);
    if (!p) p = &parameters_.emplace_back(Parameter{name}), changed();
    if (p->flag != value) changed();
    p->flag = value;
}

bool AnimationController::getBool(const std::string& name) const {
    const Parameter* p = find(name);
    return p && p->flag;
}

void AnimationController::changed() {
    // What reads the parameters may be resting until they change (a door at rest).
    if (!attached() || !Engine::exists()) return;
    // The controller keeps no list of its readers, so it wakes each component on the object.
    for (const auto& c : object().components()) engine().wakeUpdate(*c);
}

bool AnimationController::hasParameter(const std::string& name) const {
    return find(name) != nullptr;
}

}  // namespace hm
