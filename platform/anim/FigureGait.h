#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class AnimationController;
class Object;

// The enemy's procedural gait. Reads a float speed (m/s) and a bool dizzy parameter from the
// AnimationController on the same object and moves named child parts about their rest poses:
// breathing while standing, a walk cycle that turns into a run as speed rises (faster cadence,
// wider swing, a forward lean), and a staggering sway while dizzy. Legs and arms swing about
// their local X axis, so their origins belong at the hips and shoulders.
class FigureGait : public Component {
  public:
    // The animation controller's values it follows.
    std::string speedParameter = "WalkSpeed";  // float, m/s the figure moves at
    std::string dizzyParameter = "Dizzy";      // bool, staggering while true
    // Child paths of the parts, or names of objects anywhere below; a missing part is left alone.
    std::string body = "Body";
    std::string head = "Head";
    std::string leftArm = "ArmLeft";
    std::string rightArm = "ArmRight";
    std::string leftLeg = "LegLeft";
    std::string rightLeg = "LegRight";

    float strideLength = 1.4f;   // metres covered per full cycle (two steps)
    float walkSpeed = 1.5f;      // m/s of a plain walk
    float runSpeed = 4.0f;       // m/s from which the gait is a full run
    float walkLegSwing = 25.0f;  // degrees each way
    float runLegSwing = 50.0f;   // degrees each way at a full run
    float walkArmSwing = 18.0f;  // degrees each way
    float runArmSwing = 45.0f;   // degrees each way at a full run
    float bobHeight = 0.04f;     // metres of body rise per step
    float runLean = 12.0f;       // degrees forward at a full run
    float breathRate = 0.25f;    // breaths per second while standing
    float breathDepth = 0.012f;  // metres
    float dizzySway = 14.0f;     // degrees of roll at full stagger
    float dizzyRate = 0.6f;      // sways per second

    // Cycles per second of the gait right now, and where in the cycle it is (0..1).
    float cadence() const { return cadence_; }
    float phase() const { return phase_; }
    // Current leg swing amplitude in degrees, and how far the dizzy stagger has set in (0..1).
    float legSwing() const { return legSwing_; }
    float dizziness() const { return dizzy_; }

    void onStart() override;
    void onUpdate() override;

  private:
    struct Part {
        Object* object = nullptr;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
    };
    Part find(const std::string& path) const;
    static void pose(Part& part, const Vec3& offset, const Quat& turn);

    AnimationController* controller_ = nullptr;
    Part body_, head_, leftArm_, rightArm_, leftLeg_, rightLeg_;
    float phase_ = 0, cadence_ = 0, legSwing_ = 0;
    float breath_ = 0, swayPhase_ = 0, dizzy_ = 0, moving_ = 0;
};

}  // namespace hm
