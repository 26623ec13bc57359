#pragma once
#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class Object;

// A hiding place's own view. Its first child is the camera object, shown only while the player
// hides here; the look axis turns it left and right once the place has been used.
class HidingCam : public Component {
  public:
    Object* hideCamera = nullptr;   // first child of the hiding place, taken when first enabled
    Quat viewRotation{1, 0, 0, 0};  // current local rotation of the hide camera
    float sensitivity = 0;          // degrees per unit of look input; loaded on each use

    // Shows the hide camera and loads the stored "Sensitivity".
    void ActivateHideCamera();
    // Hides the hide camera.
    void DisActivateHideCamera();

    void onEnabled() override;
    void onUpdate() override;

  private:
    bool setUp_ = false;  // start-up ran (it runs on the first enable only)
    // The view last handed to the camera and what the camera made of it: while neither changed,
    // handing it again would change nothing.
    Quat handed_{std::nanf(""), 0, 0, 0};
    Quat stored_{1, 0, 0, 0};
};

}  // namespace hm
