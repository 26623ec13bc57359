/*
 * Describes the player controller and the hiding place's camera to the registry, so that their
 * fields can be read and written, and their operations called, by name. Direct members go through
 * the type builder; the settings inside the controller's look, bob and dip objects are appended
 * afterwards by partField, which needs the controller's record to exist already. The includes
 * supply the full definitions of classes that the controller's header only declares and its
 * reference fields point to.
 */
#include "level_ui/SoundContr.h"
#include "level_ui/UIController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/render/Camera.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "player/FirstPersonController.h"
#include "player/HidingCam.h"
#include "world/DoorContrScript.h"
#include "world/LockControl.h"

namespace hm {

namespace {

// A field of a plain object the component owns (the look settings, the head bob), under a dotted
// name such as "m_MouseLook.XSensitivity". The type builder only takes direct members, so these go
// into the type's record here; set-up may run more than once per process, hence the check.
template <class Owner, class Part, class F>
void partField(Registry& registry, const std::string& name, Part Owner::*part, F Part::*member) {
    // The record is looked up by C++ type, not by its registered name. The cast is there because
    // the list of fields has to grow after the builder is done with it. If the owner has not been
    // added yet, find gives null and the field is left out without any message.
    auto* info = const_cast<TypeInfo*>(registry.find(typeid(Owner)));
    if (!info || info->field(name)) return;
    using Traits = FieldTraits<F>;
    // F follows from the member pointer, so one template registers a float such as XSensitivity
    // and a bool such as smooth, each with its own kind and conversion. The two accessors hold
    // copies of the member pointers and no object, so one entry serves every instance of the
    // owner.
    info->fields.push_back(FieldInfo{name, Traits::kind,
                                     [part, member](const Component& c) {
                                         // The pointers apply in turn: part picks m_MouseLook
                                         // within the controller, then member picks XSensitivity
                                         // within that. The cast is unchecked, so the component
                                         // passed in must really be an Owner.
                                         return Traits::get(static_cast<const Owner&>(c).*part.*member);
                                     },
                                     [part, member](Component& c, const Value& v, std::string& error) {
                                         // Writes straight into the live component and does not
                                         // notify it; a new value takes effect when the code next
                                         // reads the field. The result and the error text are
                                         // those of Traits::set.
                                         return Traits::set(static_cast<Owner&>(c).*part.*member, v, error);
                                     }});
}

}  // namespace

// The quoted names are the keys by which data and bindings find a member. A C++ member can be
// renamed freely as long as its string stays; changing a string cuts off whatever still uses the
// old one.
void registerPlayerTypes(Registry& r) {
    using C = FirstPersonController;
    // Tuning, references and running state are all listed, but m_AimRay, m_AimHit,
    // m_CollisionFlags and m_ChargeRoutine are not, so they cannot be reached by name. The
    // operations take no arguments and can be called with no button on offer, which is why those
    // such as ControlDoor and DropButtonDown test the player's state themselves.
    r.add<C>("FirstPersonController")
        .field("m_IsWalking", &C::m_IsWalking)
        .field("m_WalkSpeed", &C::m_WalkSpeed)
        .field("m_RunstepLenghten", &C::m_RunstepLenghten)
        .field("m_JumpSpeed", &C::m_JumpSpeed)
        .field("m_StickToGroundForce", &C::m_StickToGroundForce)
        .field("m_GravityMultiplier", &C::m_GravityMultiplier)
        .field("m_StepInterval", &C::m_StepInterval)
        .field("m_UseHeadBob", &C::m_UseHeadBob)
        .field("m_FootstepSounds", &C::m_FootstepSounds)
        .field("m_JumpSound", &C::m_JumpSound)
        .field("m_LandSound", &C::m_LandSound)
        .field("m_ThrowSound", &C::m_ThrowSound)
        .field("m_CaughtSound", &C::m_CaughtSound)
        .field("m_EatSound", &C::m_EatSound)
        .field("m_UnlockSound", &C::m_UnlockSound)
        .field("m_DoorSound", &C::m_DoorSound)
        .field("m_MaxStamina", &C::m_MaxStamina)
        .field("m_StaminaRegenRate", &C::m_StaminaRegenRate)
        .field("m_StaminaDrainRate", &C::m_StaminaDrainRate)
        .field("m_HoldPoint", &C::m_HoldPoint)
        .field("m_ActivationObject", &C::m_ActivationObject)
        .field("m_DeactivationTarget", &C::m_DeactivationTarget)
        .field("m_FinaleObject", &C::m_FinaleObject)
        .field("m_UI", &C::m_UI)
        .field("m_Camera", &C::m_Camera)
        .field("m_AudioSource", &C::m_AudioSource)
        .field("m_Mover", &C::m_Mover)
        .field("m_Sound", &C::m_Sound)
        .field("m_DoorButton", &C::m_DoorButton)
        .field("m_LockButton", &C::m_LockButton)
        .field("m_StaminaSlider", &C::m_StaminaSlider)
        .field("m_StaminaBar", &C::m_StaminaBar)
        .field("m_ThrowPowerSlider", &C::m_ThrowPowerSlider)
        .field("m_SensitivitySlider", &C::m_SensitivitySlider)
        .field("m_VolumeSlider", &C::m_VolumeSlider)
        .field("m_MusicVolumeSlider", &C::m_MusicVolumeSlider)
        .field("m_IsChased", &C::m_IsChased)
        .field("m_IsHidden", &C::m_IsHidden)
        .field("m_IsCaught", &C::m_IsCaught)
        .field("m_HasWon", &C::m_HasWon)
        .field("m_Stamina", &C::m_Stamina)
        .field("m_DonutCount", &C::m_DonutCount)
        .field("m_LevelNumber", &C::m_LevelNumber)
        .field("m_Speed", &C::m_Speed)
        .field("m_HidingPlace", &C::m_HidingPlace)
        .field("m_IsCharging", &C::m_IsCharging)
        .field("m_ThrowPower", &C::m_ThrowPower)
        .field("m_HasKey", &C::m_HasKey)
        .field("m_HasLoot", &C::m_HasLoot)
        .field("m_HasActivationItem", &C::m_HasActivationItem)
        .field("m_HasDeactivationItem", &C::m_HasDeactivationItem)
        .field("m_ObjectActivated", &C::m_ObjectActivated)
        .field("m_ObjectDeactivated", &C::m_ObjectDeactivated)
        .field("m_ScreenCentre", &C::m_ScreenCentre)
        .field("m_AimedDoor", &C::m_AimedDoor)
        .field("m_AimedLock", &C::m_AimedLock)
        .field("m_PickTarget", &C::m_PickTarget)
        .field("m_IsHolding", &C::m_IsHolding)
        .field("m_PickListenerAdded", &C::m_PickListenerAdded)
        .field("m_DoorListenerAdded", &C::m_DoorListenerAdded)
        .field("m_LockListenerAdded", &C::m_LockListenerAdded)
        .field("m_Input", &C::m_Input)
        .field("m_MoveVelocity", &C::m_MoveVelocity)
        .field("m_RunHeld", &C::m_RunHeld)
        .field("m_JumpRequested", &C::m_JumpRequested)
        .field("m_Jumping", &C::m_Jumping)
        .field("m_WasGrounded", &C::m_WasGrounded)
        .field("m_StepCycle", &C::m_StepCycle)
        .field("m_NextStep", &C::m_NextStep)
        .field("m_CameraRestPosition", &C::m_CameraRestPosition)
        .operation("CheckStartSettings", &C::CheckStartSettings)
        .operation("UpdateSensitOptions", &C::UpdateSensitOptions)
        .operation("RunButtonDown", &C::RunButtonDown)
        .operation("RunButtonUp", &C::RunButtonUp)
        .operation("DropButtonDown", &C::DropButtonDown)
        .operation("DropButtonUp", &C::DropButtonUp)
        .operation("ControlDoor", &C::ControlDoor)
        .operation("OpenLock", &C::OpenLock)
        .operation("EatFood", &C::EatFood)
        .operation("ActivateObject", &C::ActivateObject)
        .operation("DisActivateObject", &C::DisActivateObject)
        .operation("Hide", &C::Hide)
        .operation("UnHide", &C::UnHide)
        .operation("WinGame", &C::WinGame)
        .operation("GameOver", &C::GameOver);

    // These calls must follow the statement above, which creates the record they extend.
    // MouseLook's two target rotations are left out: Init takes them from the objects.
    partField(r, "m_MouseLook.XSensitivity", &C::m_MouseLook, &MouseLook::XSensitivity);
    partField(r, "m_MouseLook.YSensitivity", &C::m_MouseLook, &MouseLook::YSensitivity);
    partField(r, "m_MouseLook.clampVerticalRotation", &C::m_MouseLook, &MouseLook::clampVerticalRotation);
    // MinimumX must not be greater than MaximumX, because std::clamp in ClampRotationAroundXAxis
    // requires ordered limits.
    partField(r, "m_MouseLook.MinimumX", &C::m_MouseLook, &MouseLook::MinimumX);
    partField(r, "m_MouseLook.MaximumX", &C::m_MouseLook, &MouseLook::MaximumX);
    partField(r, "m_MouseLook.smooth", &C::m_MouseLook, &MouseLook::smooth);
    // Counts only while smooth is set. At 5 and a frame of 0.02 s the view covers 0.1 of the
    // remaining turn; from a frame of 0.2 s on it reaches the target at once.
    partField(r, "m_MouseLook.smoothTime", &C::m_MouseLook, &MouseLook::smoothTime);
    partField(r, "m_HeadBob.horizontalRange", &C::m_HeadBob, &HeadBob::horizontalRange);
    partField(r, "m_HeadBob.verticalRange", &C::m_HeadBob, &HeadBob::verticalRange);
    partField(r, "m_HeadBob.verticalToHorizontalRatio", &C::m_HeadBob, &HeadBob::verticalToHorizontalRatio);
    partField(r, "m_HeadBob.referenceSpeed", &C::m_HeadBob, &HeadBob::referenceSpeed);
    // The part before the dot follows the controller's member, m_JumpBob, and not the type's name,
    // LandingDip.
    partField(r, "m_JumpBob.amount", &C::m_JumpBob, &LandingDip::amount);
    partField(r, "m_JumpBob.duration", &C::m_JumpBob, &LandingDip::duration);

    // hideCamera is replaced by the first child when the component is first enabled, and
    // sensitivity by the stored preference on each ActivateHideCamera, so values written earlier
    // do not last. viewRotation is not listed, as it starts from the camera's own rotation.
    r.add<HidingCam>("HidingCam")
        .field("hideCamera", &HidingCam::hideCamera)
        .field("sensitivity", &HidingCam::sensitivity)
        .operation("ActivateHideCamera", &HidingCam::ActivateHideCamera)
        .operation("DisActivateHideCamera", &HidingCam::DisActivateHideCamera);
}

}  // namespace hm
