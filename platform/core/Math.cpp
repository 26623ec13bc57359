/*
 * Converts rotations to angles in degrees and measures angles between directions, clamping before
 * asin and acos because rounding can push a value just past 1, which would give NaN.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace hm {

Vec3 eulerDegreesFromQuat(const Quat& q) {
    // Decompose R = Ry * Rx * Rz.
    Mat4 m = glm::mat4_cast(q);
    // Column-major: m[col][row].
    float sinPitch = -m[2][1];
    sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::abs(sinPitch) < 0.9999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near straight up or down, yaw and roll turn about the same axis, so yaw takes both:
        // pitch 90, yaw 30, roll 10 comes back as 90, 20, 0.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return glm::degrees(Vec3(pitch, yaw, roll));
}

float angleBetweenDegrees(const Vec3& a, const Vec3& b) {
    float la = glm::length(a), lb = glm::length(b);
    // A zero vector has no direction and would divide by zero.
    if (la < 1e-8f || lb < 1e-8f) return 0;
    float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

}  // namespace hm
