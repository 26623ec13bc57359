#pragma once
#include <cstdio>
#include <string>

#include "platform/core/Math.h"

// Points of a house plan, shared by its reading and its geometry.

namespace hm::house_math {

constexpr float kSame = 1e-3f;  // coordinates closer than a millimetre are the same point

inline std::string format(Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", double(p.x), double(p.y));
    return buf;
}

inline bool samePoint(Vec2 a, Vec2 b) {
    return glm::length(a - b) < kSame;
}

}  // namespace hm::house_math
