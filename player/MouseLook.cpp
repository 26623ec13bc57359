/*
 * Turns look input into two local rotations, yaw on the character and pitch on the camera. Init
 * takes the current rotations as targets and has to run before the first LookRotation, which would
 * otherwise start from the identity and snap the view. LookRotation adds a frame's input to the
 * targets, limits the pitch and writes both out, at once or eased.
 */
#include "player/MouseLook.h"

#include <algorithm>
#include <cmath>

#include "game/GameValues.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hm {

float scaleLook(float held, float swiped, float sensitivity) {
    if (CurrentControlType != 0) return held * sensitivity;
    // Swipe amounts are pixels per frame, far larger than a stick's -1..1.
    return swiped * sensitivity / 20.0f;
}

float lookInput(const char* axis, float sensitivity) {
    Engine& engine = Engine::current();
    return scaleLook(engine.input().axis(axis), engine.swipeInput().axis(axis), sensitivity);
}

void MouseLook::Init(const Object& character, const Object& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void MouseLook::LookRotation(Object& character, Object& camera) {
    const float yaw = lookInput("Horizontal1", XSensitivity);
    const float pitch = lookInput("Vertical1", YSensitivity);

    m_CharacterTargetRot = m_CharacterTargetRot * glm::angleAxis(glm::radians(yaw), kUp);
    m_CameraTargetRot = m_CameraTargetRot * glm::angleAxis(glm::radians(-pitch), kRight);
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);

    if (smooth) {
        const float t = std::clamp(smoothTime * Engine::current().clock().deltaTime(), 0.0f, 1.0f);
        // slerp needs unit rotations, and the clamped camera target is not one.
        character.setLocalRotation(
            glm::slerp(character.localRotation(), glm::normalize(m_CharacterTargetRot), t));
        camera.setLocalRotation(glm::slerp(camera.localRotation(), glm::normalize(m_CameraTargetRot), t));
    } else {
        character.setLocalRotation(m_CharacterTargetRot);
        camera.setLocalRotation(m_CameraTargetRot);
    }
}

// For a pure pitch, x / w is the tangent of half the angle: 120 degrees gives 1.73, atan brings
// back 120, and a limit of 90 makes x = tan 45 = 1.
Quat MouseLook::ClampRotationAroundXAxis(Quat q) const {
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    float angleX = glm::degrees(2.0f * std::atan(q.x));
    angleX = std::clamp(angleX, MinimumX, MaximumX);
    q.x = std::tan(glm::radians(0.5f * angleX));
    return q;
}

}  // namespace hm
