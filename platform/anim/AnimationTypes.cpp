/*
 * Enters the animation controller and two procedural motions in the given registry, each under a
 * text name and with pointers to the members that can be set by name.
 */
#include "platform/anim/AnimationTypes.h"

#include "platform/anim/AnimationController.h"
#include "platform/anim/DoorSwing.h"
#include "platform/anim/FigureGait.h"
#include "platform/core/Reflection.h"

namespace hm {

void registerAnimationTypes(Registry& r) {
    // It has no fields to list: its parameters come into being when code first sets them.
    r.add<AnimationController>("AnimationController");
    // The text names stand apart from the C++ members, so renaming a member leaves the names used
    // in data unchanged.
    r.add<DoorSwing>("DoorSwing")
        .field("hinge", &DoorSwing::hinge)
        .field("parameter", &DoorSwing::parameter)
        .field("openAngle", &DoorSwing::openAngle)
        .field("speed", &DoorSwing::speed)
        .field("axis", &DoorSwing::axis);
    // Only the public settings are listed. Running state such as the phases stays private to the
    // motion.
    r.add<FigureGait>("FigureGait")
        .field("speedParameter", &FigureGait::speedParameter)
        .field("dizzyParameter", &FigureGait::dizzyParameter)
        .field("body", &FigureGait::body)
        .field("head", &FigureGait::head)
        .field("leftArm", &FigureGait::leftArm)
        .field("rightArm", &FigureGait::rightArm)
        .field("leftLeg", &FigureGait::leftLeg)
        .field("rightLeg", &FigureGait::rightLeg)
        .field("strideLength", &FigureGait::strideLength)
        .field("walkSpeed", &FigureGait::walkSpeed)
        .field("runSpeed", &FigureGait::runSpeed)
        .field("walkLegSwing", &FigureGait::walkLegSwing)
        .field("runLegSwing", &FigureGait::runLegSwing)
        .field("walkArmSwing", &FigureGait::walkArmSwing)
        .field("runArmSwing", &FigureGait::runArmSwing)
        .field("bobHeight", &FigureGait::bobHeight)
        .field("runLean", &FigureGait::runLean)
        .field("breathRate", &FigureGait::breathRate)
        .field("breathDepth", &FigureGait::breathDepth)
        .field("dizzySway", &FigureGait::dizzySway)
        .field("dizzyRate", &FigureGait::dizzyRate);
}

}  // namespace hm
