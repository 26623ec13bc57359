#include "platform/anim/AnimationController.h"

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
    if (!p) p = &parameters_.emplace_back(Parameter{name}), ++version_;
    if (p->number != value) ++version_;
    p->number = value;
}

float AnimationController::getFloat(const std::string& name) const {
    const Parameter* p = find(name);
    return p ? p->number : 0.0f;
}

void AnimationController::setBool(const std::string& name, bool value) {
    Parameter* p = find(name);
    if (!p) p = &parameters_.emplace_back(Parameter{name}), ++version_;
    if (p->flag != value) ++version_;
    p->flag = value;
}

bool AnimationController::getBool(const std::string& name) const {
    const Parameter* p = find(name);
    return p && p->flag;
}

bool AnimationController::hasParameter(const std::string& name) const {
    return find(name) != nullptr;
}

}  // namespace hm
