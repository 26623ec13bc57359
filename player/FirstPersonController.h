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

    // ---- Tuning, from the player template. Lengths in m, speeds in m/s, times in s.
    bool m_IsWalking = true;             // never changed; false steps at m_RunstepLenghten, true at 1
    float m_WalkSpeed = 4.2f;            // has no effect: overwritten every physics step with m_Speed
    float m_RunstepLenghten = 0.7f;      // step-length factor of the step cycle and bob when not walking
    float m_JumpSpeed = 5.0f;            // m/s upward at the start of a jump
    float m_StickToGroundForce = 10.0f;  // m/s downward kept while grounded
    float m_GravityMultiplier = 2.0f;    // times the physics gravity while in the air
    // Step-cycle length between two footsteps: each second the cycle grows by the mover's speed
    // plus the chosen speed (times the step factor), so at a steady walk a unit is half a metre
    // walked. Also the bob's interval.
    float m_StepInterval = 5.0f;
    bool m_UseHeadBob = true;                  // the camera bobs while walking and dips on landing
    MouseLook m_MouseLook;                     // look sensitivity and pitch limits; fields "m_MouseLook.*"
    HeadBob m_HeadBob;                         // walking bob of the camera; fields "m_HeadBob.*"
    LandingDip m_JumpBob;                      // dip of the camera after landing; fields "m_JumpBob.*"
    std::vector<SharedClip> m_FootstepSounds;  // at least two; no step repeats the one before
    SharedClip m_JumpSound;                    // as a jump starts
    SharedClip m_LandSound;                    // on landing
    SharedClip m_ThrowSound;                   // on throwing
    SharedClip m_CaughtSound;                  // once, when caught
    SharedClip m_EatSound;                     // on eating a donut
    SharedClip m_UnlockSound;                  // on opening a padlock
    SharedClip m_DoorSound;                    // on opening or closing a door

    // ---- Tuning set in code, not in the file. Stamina is in points.
    float m_MaxStamina = 100.0f;       // the stamina bar shows while below
    float m_StaminaRegenRate = 9.0f;   // points per second, always
    float m_StaminaDrainRate = 25.0f;  // points per second while the run button is held

    // ---- References set by the level file.
    Object* m_HoldPoint = nullptr;           // where a held item is carried; the first child's only child
    Object* m_ActivationObject = nullptr;    // hidden at start, shown while the activation routine runs
    Object* m_DeactivationTarget = nullptr;  // hidden by DisActivateObject
    Object* m_FinaleObject = nullptr;        // shown by the last level's finale

    // ---- References found at start.
    UIController* m_UI = nullptr;           // the level interface: sliders, buttons, windows, notices
    Camera* m_Camera = nullptr;             // the player's view camera
    AudioSource* m_AudioSource = nullptr;   // on the player: footsteps, jumps and every one-shot
    CapsuleMover* m_Mover = nullptr;        // on the player: moves it with collision
    SoundContr* m_Sound = nullptr;          // on the player or a child: the background music
    Button* m_DoorButton = nullptr;         // the button on the interface's door button object
    Button* m_LockButton = nullptr;         // the button on the interface's lock button object
    Slider* m_StaminaSlider = nullptr;      // shows m_Stamina / m_MaxStamina
    Object* m_StaminaBar = nullptr;         // shown while stamina is below the ceiling
    Slider* m_ThrowPowerSlider = nullptr;   // shows the throw's power while charging
    Slider* m_SensitivitySlider = nullptr;  // options window: look sensitivity
    Slider* m_VolumeSlider = nullptr;       // options window: effects volume
    Slider* m_MusicVolumeSlider = nullptr;  // options window: music volume

    // ---- State that other components read or set.
    bool m_IsChased = false;             // set by the enemy while it chases; picks the chase music
    bool m_IsHidden = false;             // in a hiding place; read by the enemy
    bool m_IsCaught = false;             // the game-over routine ran: no more movement input
    bool m_HasWon = false;               // WinGame ran
    float m_Stamina = 100.0f;            // points, 0 to m_MaxStamina
    int m_DonutCount = 0;                // donuts carried
    int m_LevelNumber = 1;               // 1 to 15, from the scene's name at start
    float m_Speed = 3.0f;                // m/s, horizontal speed of the current physics step
    HidingCam* m_HidingPlace = nullptr;  // the hiding place whose trigger the player stands in
    bool m_IsCharging = false;           // the throw-charge routine runs
    float m_ThrowPower = 1.0f;           // the next throw's power, times the base impulse; from the slider

    // ---- State: the level's objectives.
    bool m_HasKey = false;  // a key was taken; never cleared
    bool m_HasLoot = false;
    bool m_HasActivationItem = false;
    bool m_HasDeactivationItem = false;
    bool m_ObjectActivated = false;
    bool m_ObjectDeactivated = false;

    // ---- State: aim, carrying and the buttons' listeners.
    Vec3 m_ScreenCentre{0};                  // pixels, z = 0
    AimRay m_AimRay;                         // from the camera through the screen centre, every frame
    std::optional<RaycastHit> m_AimHit;      // last aim cast of any of the three checks
    DoorContrScript* m_AimedDoor = nullptr;  // the door under the aim, if any
    LockControl* m_AimedLock = nullptr;      // the padlock under the aim, if any
    Object* m_PickTarget = nullptr;          // the item last aimed at, and the held one while holding
    bool m_IsHolding = false;
    RoutineHandle m_ChargeRoutine;     // the running throw-charge routine
    bool m_PickListenerAdded = false;  // the pick button already calls the pick-up
    bool m_DoorListenerAdded = false;  // the door button already calls ControlDoor
    bool m_LockListenerAdded = false;  // the lock button already calls OpenLock

    // ---- State: movement.
    Vec2 m_Input{0};                // x strafe, y forward, at most length 1
    Vec3 m_MoveVelocity{0};         // m/s, handed to the mover each physics step
    unsigned m_CollisionFlags = 0;  // CollisionFlags bits of the last move
    bool m_RunHeld = false;
    bool m_JumpRequested = false;  // a jump press waiting for the next physics step
    bool m_Jumping = false;        // in the air because of a jump
    bool m_WasGrounded = false;    // grounded in the frame before
    float m_StepCycle = 0;         // the footstep cycle so far (see m_StepInterval)
    float m_NextStep = 0;          // the cycle's value at the next footstep
    Vec3 m_CameraRestPosition{0};  // the camera's local position at start, for the bob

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
