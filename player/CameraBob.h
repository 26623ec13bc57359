#pragma once
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace hm {

class Object;

// The walking head bob: a smooth figure-of-eight of the camera about its rest position, one full
// sway per two footsteps, so each step lands at the bottom of the bob.
class HeadBob {
  public:
    float horizontalRange = 0.05f;           // m of side sway at full amplitude
    float verticalRange = 0.06f;             // m of rise and fall
    float verticalToHorizontalRatio = 2.0f;  // vertical cycles per horizontal cycle
    float referenceSpeed = 4.2f;             // m/s at which the bob has its full amplitude

    // Takes the camera's rest position; interval is the step-cycle distance between footsteps.
    void Setup(const Object& camera, float interval);
    // Advances the bob by speed × physics step time and returns the camera's local position.
    Vec3 DoHeadBob(float speed, float stepTime);

    Vec3 restPosition() const { return rest_; }
    float cycle() const { return cycleX_; }

  private:
    Vec3 rest_{0};
    float interval_ = 1;
    float cycleX_ = 0;  // 0..1 through one horizontal sway (two steps)
};

// The short dip of the camera after landing: down and back up again, as a routine.
class LandingDip {
  public:
    float amount = 0.1f;    // m at the bottom of the dip
    float duration = 0.2f;  // s down, and as long back up

    // The dip routine; run it with the owner's startRoutine. A new dip replaces a running one.
    Routine DoBobCycle();
    // Current downward offset of the camera, m.
    float Offset() const { return offset_; }

  private:
    float offset_ = 0;
    unsigned generation_ = 0;  // a newer dip makes an older routine stop writing
};

}  // namespace hm
