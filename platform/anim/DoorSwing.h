#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class AnimationController;
class Object;

// Swings a hinge towards its open angle while the controller's bool parameter is on, and back
// to where it started while it is off, at a steady speed. Colliders under the hinge move with
// it, so an open door frees its doorway. Needs an AnimationController on the same object.
class DoorSwing : public Component {
  public:
    std::string hinge;                   // child path of the hinge object; empty: this object
    std::string parameter = "OpenDoor";  // the animation controller's bool: open while true
    float openAngle = 95.0f;             // degrees about axis; negative swings the other way
    float speed = 180.0f;                // degrees per second
    Vec3 axis{0, 1, 0};                  // in the hinge's parent space

    float angle() const { return angle_; }  // degrees from closed
    float openFraction() const;             // 0 closed .. 1 fully open
    bool isFullyOpen() const;
    bool isClosed() const { return angle_ == 0.0f; }
    bool isMoving() const { return moving_; }

    void onStart() override;
    void onUpdate() override;

  private:
    void apply();
    AnimationController* controller_ = nullptr;
    Object* hinge_ = nullptr;
    Quat closed_{1, 0, 0, 0};
    float angle_ = 0;
    bool moving_ = false;
};

}  // namespace hm
