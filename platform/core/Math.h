#pragma once
#define GLM_FORCE_RADIANS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace hm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// World axes: Y is up, the forward of an unrotated object is +Z, its right is +X.
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

// Rotation from Euler angles in degrees, applied yaw (Y), then pitch (X), then roll (Z).
inline Quat quatFromEulerDegrees(const Vec3& degrees) {
    Vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

// Euler angles in degrees (pitch X, yaw Y, roll Z) of a rotation made by quatFromEulerDegrees.
Vec3 eulerDegreesFromQuat(const Quat& q);

// Angle between two directions in degrees, 0..180.
float angleBetweenDegrees(const Vec3& a, const Vec3& b);

}  // namespace hm
