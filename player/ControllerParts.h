#pragma once

// What the player controller's files share: small object helpers and the throw's strength.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "platform/core/LayerMask.h"
#include "platform/core/Object.h"

namespace hm::controller_parts {

constexpr float kMaxThrowPower = 2.3f;  // the throw's strength at full charge

inline void show(Object* o) {
    if (o) o->setActive(true);
}
inline void hide(Object* o) {
    if (o) o->setActive(false);
}
inline Object* objectOf(Component* c) {
    return c ? &c->object() : nullptr;
}

inline bool oneOf(int level, std::initializer_list<int> levels) {
    return std::find(levels.begin(), levels.end(), level) != levels.end();
}

// Every layer a plain ray cast sees.
inline uint32_t defaultRaycastLayers() {
    return ~layers::mask({"IgnoreRaycast"});
}

// Radius of a sphere round the object's own colliders (at least a few centimetres).
float boundingRadius(const Object& o);

}  // namespace hm::controller_parts
