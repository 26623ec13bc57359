#pragma once
#include <optional>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/CameraBob.h"
#include "player/MouseLook.h"

namespace hm {

class Object;
class Slider;
class Button;
class Camera;
class AudioSource;
class CapsuleMover;
class Collider;
class HidingCam;
class UIController;
class SoundContr;
class DoorContrScript;
class LockControl;
class Registry;
struct MoverContact;

// A ray from origin along a unit direction.
struct AimRay {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
};

// The player: movement on a capsule mover with stamina, jumps, footsteps and camera bob; look;
// the screen-centre aim with its buttons; carrying and throwing; hiding; the level's objectives
// and outcome.
class FirstPersonController : public Component {
  public:
    FirstPersonController();
    ~FirstPersonController() override;

    bool m_IsChased = false;  // set by the enemy while it chases; picks the chase music
    RoutineHandle m_ChargeRoutine;
    bool m_IsCharging = false;
    Slider* m_ThrowPowerSlider = nullptr;
    float m_ThrowPower = 1.0f;
    Object* m_FinaleObject = nullptr;  // editor
    bool m_IsHidden = false;
    bool m_ObjectActivated = false;
    bool m_ObjectDeactivated = false;
    bool m_HasActivationItem = false;
    bool m_HasDeactivationItem = false;
    bool m_HasLoot = false;
    bool m_PickListenerAdded = false;
    bool m_RunHeld = false;
    bool m_HasKey = false;
    bool m_LockListenerAdded = false;
    bool m_DoorListenerAdded = false;
    bool m_HasWon = false;
    bool m_IsCaught = false;
    bool m_IsHolding = false;
    float m_Stamina = 100.0f;
    float m_MaxStamina = 100.0f;
    bool m_JumpRequested = false;
    float m_StepCycle = 0;
    float m_NextStep = 0;
    bool m_Jumping = false;
    bool m_WasGrounded = false;
    int m_DonutCount = 0;
    int m_LevelNumber = 1;
    float m_Speed = 3.0f;
    UIController* m_UI = nullptr;
    Vec3 m_ScreenCentre{0};  // pixels, z = 0
    Button* m_DoorButton = nullptr;
    Button* m_LockButton = nullptr;
    DoorContrScript* m_AimedDoor = nullptr;
    LockControl* m_AimedLock = nullptr;
    Object* m_PickTarget = nullptr;
    Object* m_ActivationObject = nullptr;    // editor
    Object* m_DeactivationTarget = nullptr;  // editor
    HidingCam* m_HidingPlace = nullptr;
    AimRay m_AimRay;
    std::optional<RaycastHit> m_AimHit;  // last aim cast of any of the three checks
    Object* m_HoldPoint = nullptr;       // editor: the only child of the player's first child
    Slider* m_StaminaSlider = nullptr;
    Object* m_StaminaBar = nullptr;
    SharedClip m_ThrowSound;  // editor
    Slider* m_SensitivitySlider = nullptr;
    SharedClip m_CaughtSound;  // editor
    Slider* m_VolumeSlider = nullptr;
    Slider* m_MusicVolumeSlider = nullptr;
    SharedClip m_EatSound;  // editor
    SoundContr* m_Sound = nullptr;
    SharedClip m_UnlockSound;  // editor
    SharedClip m_DoorSound;    // editor
    Camera* m_Camera = nullptr;
    AudioSource* m_AudioSource = nullptr;
    Vec2 m_Input{0};
    Vec3 m_MoveVelocity{0};
    CapsuleMover* m_Mover = nullptr;
    unsigned m_CollisionFlags = 0;  // CollisionFlags bits of the last move
    Vec3 m_CameraRestPosition{0};
    float m_StaminaRegenRate = 9.0f;     // per second, always
    float m_StaminaDrainRate = 25.0f;    // per second while the run button is held
    bool m_IsWalking = true;             // editor
    float m_WalkSpeed = 4.2f;            // editor; overwritten every physics step
    float m_RunstepLenghten = 0.7f;      // editor
    float m_JumpSpeed = 5.0f;            // editor, m/s
    float m_StickToGroundForce = 10.0f;  // editor, m/s
    float m_GravityMultiplier = 2.0f;    // editor
    MouseLook m_MouseLook;
    bool m_UseHeadBob = true;  // editor
    HeadBob m_HeadBob;
    LandingDip m_JumpBob;
    float m_StepInterval = 5.0f;               // editor
    std::vector<SharedClip> m_FootstepSounds;  // editor, at least two
    SharedClip m_JumpSound;                    // editor
    SharedClip m_LandSound;                    // editor

    // Public operations (buttons, scene bindings, other components).
    void CheckStartSettings();
    void UpdateSensitOptions();
    void RunButtonDown();
    void RunButtonUp();
    void DropButtonDown();
    void DropButtonUp();
    void ControlDoor();
    void OpenLock();
    void EatFood();
    void ActivateObject();
    void DisActivateObject();
    void Hide();
    void UnHide();
    void WinGame();
    void GameOver();

    void onStart() override;
    void onUpdate() override;
    void onPhysicsStep() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerLeave(Collider& other) override;
    void onMoverContact(const MoverContact& contact) override;

    // Caught or won: the level's outcome is decided and play has stopped.
    bool playIsOver() const { return m_IsCaught || m_HasWon; }

  private:
    void pickCheck();
    bool withinReach(const Object& item) const;
    void withdrawPickOffer();
    void withdrawAimOffers();
    void keepOnPlayersSide(Object& item);
    void stopCharging();
    void endPlay();
    void doorCheck();
    void lockCheck();
    void pickUp();
    void updateStamina();
    void followHeldItem();
    void getInput();
    void progressStepCycle(float speed);
    void playFootStepAudio();
    void updateCameraPosition(float speed);
    void playJumpSound();
    void playLandingSound();
    void applyStoredVolumes();
    Routine chargeRoutine();
    Routine activationRoutine();
    Routine finaleRoutine();
    Routine winWindowRoutine();
    Routine gameOverRoutine();

    // Task offers shown when the player hid, shown again on leaving the hiding place.
    bool m_ActivateOfferedBeforeHiding = false;
    bool m_DeactivateOfferedBeforeHiding = false;
};

// FirstPersonController and HidingCam with their editor fields and operations.
void registerPlayerTypes(Registry& registry);

}  // namespace hm
