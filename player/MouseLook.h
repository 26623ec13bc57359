#pragma once
#include "platform/core/Math.h"

namespace hm {

class Object;

// Look input by the control scheme: joystick axes scaled by the sensitivity, or the swipe area's
// amounts scaled by the sensitivity / 20.
float lookInput(const char* axis, float sensitivity);
// The same from an axis's readings already taken: the held (stick, mouse) and the swiped one.
float scaleLook(float held, float swiped, float sensitivity);

// The look rotation owned by the player controller: yaw on the player object, pitch on the camera.
class MouseLook {
  public:
    float XSensitivity = 25.0f;  // yaw degrees per unit of the horizontal look axis
    float YSensitivity = 16.0f;  // pitch degrees per unit of the vertical look axis
    bool clampVerticalRotation = true;
    float MinimumX = -90.0f;  // lowest pitch, degrees
    float MaximumX = 90.0f;   // highest pitch, degrees
    bool smooth = false;
    float smoothTime = 5.0f;  // easing factor per second
    Quat m_CharacterTargetRot{1, 0, 0, 0};
    Quat m_CameraTargetRot{1, 0, 0, 0};

    // Takes the current local rotations as the targets.
    void Init(const Object& character, const Object& camera);
    // One frame of look: turns the targets by the look axes and applies them.
    void LookRotation(Object& character, Object& camera);

    // The pitch limit on a camera rotation (kept unnormalised on purpose; the transform
    // normalises what it is given).
    Quat ClampRotationAroundXAxis(Quat q) const;
};

}  // namespace hm
