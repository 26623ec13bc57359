#include "player/FirstPersonController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "front_end/FirstRunSettings.h"
#include "game/SettingsKeys.h"
#include "level_ui/SoundContr.h"
#include "level_ui/UIController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/settings/DesktopSettings.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "player/ControllerParts.h"
#include "player/HidingCam.h"
#include "world/DoorContrScript.h"
#include "world/LockControl.h"

namespace hm {

using namespace controller_parts;

namespace {

constexpr float kRunSpeed = 7.0f;
constexpr float kWalkSpeed = 4.2f;
constexpr float kHoldFollowRate = 3.0f;
constexpr float kHeldSweepRadius = 0.15f;  // m: most of a carried item stays on the near side
constexpr float kHeldSkin = 0.02f;         // m kept clear of the surface the sweep met

// The level number in a scene's name; 0 (no level rules) when it is not a plain decimal.
int levelNumberOf(const std::string& sceneName) {
    int n = 0;
    auto [end, ec] = std::from_chars(sceneName.data(), sceneName.data() + sceneName.size(), n);
    if (ec != std::errc() || end != sceneName.data() + sceneName.size()) return 0;
    return n;
}

// What a carried item may not pass through: the house, its doors, glass and furniture.
uint32_t houseLayers() {
    return layers::mask({"Default", "Walls", "Ground", "Glass", "DoorMainLayer", "LockLayer", "Furniture"});
}

Vec3 normalizedOrZero(const Vec3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : Vec3(0);
}

}  // namespace

namespace controller_parts {

float boundingRadius(const Object& o) {
    const Vec3 scale = o.lossyScale();
    const float s = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    float radius = 0.05f;
    if (const auto* box = o.getComponent<BoxCollider>())
        radius = std::max(radius, glm::length(box->size * 0.5f) * s + glm::length(box->center) * s);
    if (const auto* sphere = o.getComponent<SphereCollider>())
        radius = std::max(radius, (sphere->radius + glm::length(sphere->center)) * s);
    if (const auto* capsule = o.getComponent<CapsuleCollider>())
        radius = std::max(
            radius, (std::max(capsule->radius, capsule->height * 0.5f) + glm::length(capsule->center)) * s);
    return radius;
}

}  // namespace controller_parts

FirstPersonController::FirstPersonController() = default;
FirstPersonController::~FirstPersonController() = default;

// Start-up.

void FirstPersonController::onStart() {
    Engine& engine = this->engine();
    // Started straight into a house (no main menu before it), the settings are still first-run.
    writeFirstRunSettings(preferences());
    m_IsChased = false;
    m_DonutCount = 0;
    m_LevelNumber = levelNumberOf(engine.activeSceneName());

    Object* canvas = engine.scene() ? engine.scene()->find("Canvas") : nullptr;
    m_UI = canvas ? canvas->getComponent<UIController>() : nullptr;
    if (m_UI) {
        m_StaminaSlider = m_UI->staminaSlider;
        m_StaminaBar = m_UI->staminaBar;
        m_SensitivitySlider = m_UI->sensitivitySlider;
        m_VolumeSlider = m_UI->volumeSlider;
        m_MusicVolumeSlider = m_UI->musicVolumeSlider;
        m_ThrowPowerSlider = m_UI->throwPowerSlider;
    }
    if (m_ThrowPowerSlider) m_ThrowPowerSlider->setMaxValue(kMaxThrowPower);
    m_Sound = object().getComponentInChildren<SoundContr>(true);
    m_DoorButton = m_UI && m_UI->doorButton ? m_UI->doorButton->getComponent<Button>() : nullptr;
    hide(m_StaminaBar);
    CheckStartSettings();
    if (m_StaminaSlider) m_StaminaSlider->setMaxValue(1.0f);
    m_Stamina = m_MaxStamina;
    m_LockButton = m_UI && m_UI->lockButton ? m_UI->lockButton->getComponent<Button>() : nullptr;
    m_LevelNumber = levelNumberOf(engine.activeSceneName());
    m_IsCaught = false;
    m_HasLoot = false;
    m_ObjectActivated = m_ObjectDeactivated = m_HasActivationItem = m_HasDeactivationItem = false;
    hide(m_ActivationObject);
    if (m_UI) hide(objectOf(m_UI->dropButton));
    m_IsHolding = false;

    m_Mover = object().getComponent<CapsuleMover>();
    m_Camera = engine.scene() ? Camera::findCurrent(*engine.scene()) : nullptr;
    if (m_Camera) m_CameraRestPosition = m_Camera->object().localPosition();
    if (m_Camera) m_HeadBob.Setup(m_Camera->object(), m_StepInterval);
    m_StepCycle = 0;
    m_NextStep = 0;
    m_Jumping = false;
    m_AudioSource = object().getComponent<AudioSource>();
    if (m_Camera) m_MouseLook.Init(object(), m_Camera->object());
    applyStoredVolumes();
    UpdateSensitOptions();
    // From here on a slider moved in the pause window is saved and heard at once, so no way out
    // of the level (restart, main menu) loses it. Not before: the start-up's own assignments would
    // write a slider's scene value over a stored one not yet applied.
    for (Slider* slider : {m_SensitivitySlider, m_VolumeSlider, m_MusicVolumeSlider})
        if (slider) slider->valueChanged.addListener([this](float) { UpdateSensitOptions(); });
}

void FirstPersonController::CheckStartSettings() {
    if (m_SensitivitySlider) m_SensitivitySlider->setMaxValue(40.0f);
    if (m_VolumeSlider) m_VolumeSlider->setMaxValue(1.0f);
    if (m_MusicVolumeSlider) m_MusicVolumeSlider->setMaxValue(1.0f);
    if (m_SensitivitySlider) {
        m_SensitivitySlider->setValue(5.0f);
        m_SensitivitySlider->setValue(preferences().getFloat(SettingsKeys::kSensitivity));
    }
}

void FirstPersonController::applyStoredVolumes() {
    PreferenceStore& store = preferences();
    if (m_AudioSource) m_AudioSource->setVolume(store.getFloat(SettingsKeys::kVolume));
    if (m_VolumeSlider) m_VolumeSlider->setValue(store.getFloat(SettingsKeys::kVolume));
    if (m_MusicVolumeSlider) m_MusicVolumeSlider->setValue(store.getFloat(SettingsKeys::kMusicVolume));
    if (m_Sound && m_Sound->musicSource)
        m_Sound->musicSource->setVolume(store.getFloat(SettingsKeys::kMusicVolume));
}

void FirstPersonController::UpdateSensitOptions() {
    PreferenceStore& store = preferences();
    if (m_SensitivitySlider) {
        store.setFloat(SettingsKeys::kSensitivity, m_SensitivitySlider->value());
        m_MouseLook.XSensitivity = m_SensitivitySlider->value();
        m_MouseLook.YSensitivity = m_SensitivitySlider->value() * 0.6f;
    }
    if (m_VolumeSlider) store.setFloat(SettingsKeys::kVolume, m_VolumeSlider->value());
    if (m_MusicVolumeSlider) store.setFloat(SettingsKeys::kMusicVolume, m_MusicVolumeSlider->value());
    if (m_Sound && m_Sound->musicSource)
        m_Sound->musicSource->setVolume(store.getFloat(SettingsKeys::kMusicVolume));
    if (m_AudioSource) m_AudioSource->setVolume(store.getFloat(SettingsKeys::kVolume));
}

// Every frame.

void FirstPersonController::onUpdate() {
    Engine& engine = this->engine();
    m_ScreenCentre = Vec3(float(engine.screenWidth() / 2), float(engine.screenHeight() / 2), 0.0f);

    if (m_Sound) {
        if (m_IsChased)
            m_Sound->PlayCatchSound();
        else
            m_Sound->PlayMusicSound();
    }

    // Through the screen centre the camera's ray is simply its forward axis.
    if (m_Camera) m_AimRay = AimRay{m_Camera->object().position(), m_Camera->object().forward()};
    // Hidden, caught or won, nothing in the house is offered: the player's own view is not on
    // screen, or the level is over.
    if (m_IsHidden || playIsOver()) {
        withdrawAimOffers();
    } else {
        pickCheck();
        doorCheck();
        lockCheck();
    }

    updateStamina();

    // The catch scene's camera has the screen: turning the player under it only spoils the shot.
    if (m_Camera && !m_IsCaught) m_MouseLook.LookRotation(object(), m_Camera->object());

    if (!m_JumpRequested && !m_IsHidden && !playIsOver()) m_JumpRequested = engine.input().buttonDown("Jump");

    const bool grounded = m_Mover && m_Mover->isGrounded();
    if (!m_WasGrounded && grounded) {
        startRoutine(m_JumpBob.DoBobCycle());
        playLandingSound();
        m_MoveVelocity.y = 0;
        m_Jumping = false;
    }
    if (!grounded && !m_Jumping && m_WasGrounded) m_MoveVelocity.y = 0;
    m_WasGrounded = grounded;

    followHeldItem();
}

void FirstPersonController::updateStamina() {
    const float dt = engine().clock().deltaTime();
    // The bar shows the value from before this frame's change, so it trails by a frame.
    if (m_StaminaSlider) m_StaminaSlider->setValue(m_Stamina / m_MaxStamina);
    m_Stamina += dt * m_StaminaRegenRate;
    if (m_Stamina <= 0) m_Stamina = 0;
    if (m_Stamina >= m_MaxStamina) {
        m_Stamina = m_MaxStamina;
        hide(m_StaminaBar);
    } else {
        show(m_StaminaBar);
    }
    // After the clamp on purpose: a held run button leaves stamina below zero until the next
    // frame, which is what drops the physics step to walking speed.
    if (m_RunHeld) m_Stamina -= dt * m_StaminaDrainRate;
}

void FirstPersonController::followHeldItem() {
    Object* first = object().child(0);
    if (!first || first->childCount() != 2 || !m_PickTarget || !m_HoldPoint) return;
    Object& item = *m_PickTarget;
    const Vec3 target = m_HoldPoint->position();
    const Quat targetRotation = m_HoldPoint->rotation();
    if (item.position() == target && item.rotation() == targetRotation) return;

    Clock& clock = engine().clock();
    const Vec3 offset = target - item.position();
    const float distance = glm::length(offset);
    const float maxStep = clock.deltaTime() * kHoldFollowRate;
    item.setPosition(distance <= maxStep || distance == 0 ? target
                                                          : item.position() + offset / distance * maxStep);
    const float t = std::min(1.0f, float(clock.gameTime()) * kHoldFollowRate * 0.5f);
    item.setRotation(glm::slerp(item.rotation(), targetRotation, t));
    if (glm::length(target - item.position()) >= 3.0f) {
        item.setPosition(target);
        item.setRotation(targetRotation);
    }
    keepOnPlayersSide(item);
}

void FirstPersonController::keepOnPlayersSide(Object& item) {
    // The hold point is an arm's length ahead: at a wall, a door or a window it lies beyond it.
    // The item stops where a sweep from the eyes towards it first meets the house, so it is never
    // seen, or thrown from, the far side.
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world || !m_Camera) return;
    const Vec3 eye = m_Camera->object().position();
    const Vec3 toItem = item.position() - eye;
    const float distance = glm::length(toItem);
    if (distance < 1e-4f) return;
    const Vec3 direction = toItem / distance;
    const float radius = std::min(boundingRadius(item), kHeldSweepRadius);
    auto hit = world->sphereCast(eye, radius, direction, distance, houseLayers(), &object());
    if (!hit) return;
    item.setPosition(eye + direction * std::max(0.0f, hit->distance - kHeldSkin));
}

// Every physics step.

void FirstPersonController::onPhysicsStep() {
    if (!m_Mover) return;
    const float dt = engine().clock().fixedDeltaTime();
    if (m_IsCaught) {
        m_Speed = m_WalkSpeed = 0;
    } else if (m_IsHidden) {
        // Under a bed the player keeps still: no input moves them out of the hiding place.
        m_Speed = m_WalkSpeed = kWalkSpeed;
        m_Input = Vec2(0);
    } else {
        m_Speed = m_WalkSpeed = (m_RunHeld && m_Stamina >= 0) ? kRunSpeed : kWalkSpeed;
        getInput();
    }

    Vec3 desired = object().forward() * m_Input.y + object().right() * m_Input.x;
    if (PhysicsWorld* world = PhysicsWorld::of(engine())) {
        // From the capsule's centre: the player's object may stand at its feet, the capsule above.
        auto hit = world->sphereCastDown(m_Mover->worldCenter(), m_Mover->radius, m_Mover->height / 2.0f,
                                         layers::kAll, &object());
        if (hit) desired = desired - hit->normal * glm::dot(desired, hit->normal);
    }
    desired = normalizedOrZero(desired);
    m_MoveVelocity.x = desired.x * m_Speed;
    m_MoveVelocity.z = desired.z * m_Speed;

    if (m_Mover->isGrounded()) {
        m_MoveVelocity.y = -m_StickToGroundForce;
        if (m_JumpRequested) {
            m_MoveVelocity.y = m_JumpSpeed;
            playJumpSound();
            m_JumpRequested = false;
            m_Jumping = true;
        }
    } else {
        const PhysicsWorld* world = PhysicsWorld::of(engine());
        const Vec3 gravity = world ? world->gravity() : Vec3(0, -9.81f, 0);
        m_MoveVelocity += gravity * m_GravityMultiplier * dt;
    }
    m_CollisionFlags = m_Mover->move(m_MoveVelocity * dt);

    progressStepCycle(m_Speed);
    updateCameraPosition(m_Speed);
}

void FirstPersonController::getInput() {
    InputManager& input = engine().input();
    const float strafe = input.axis("Horizontal");
    // Holding run always walks straight ahead at full input, whatever the stick says.
    const float forward = m_RunHeld ? 1.0f : input.axis("Vertical");
    m_Input = Vec2(strafe, forward);
    if (glm::dot(m_Input, m_Input) > 1.0f) m_Input = glm::normalize(m_Input);
}

void FirstPersonController::progressStepCycle(float speed) {
    const float dt = engine().clock().fixedDeltaTime();
    const float moverSpeed = glm::length(m_Mover->velocity());
    if (moverSpeed > 0 && (m_Input.x != 0 || m_Input.y != 0))
        m_StepCycle += (moverSpeed + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten)) * dt;
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    playFootStepAudio();
}

void FirstPersonController::playFootStepAudio() {
    if (!m_Mover->isGrounded() || !m_AudioSource || m_FootstepSounds.empty()) return;
    if (m_FootstepSounds.size() == 1) {
        m_AudioSource->clip = m_FootstepSounds[0];
        m_AudioSource->playOneShot(m_AudioSource->clip);
        return;
    }
    // Index 0 holds the clip played last, so it is never picked twice in a row.
    const int n = Random::global().range(1, int(m_FootstepSounds.size()));
    m_AudioSource->clip = m_FootstepSounds[size_t(n)];
    m_AudioSource->playOneShot(m_AudioSource->clip);
    m_FootstepSounds[size_t(n)] = m_FootstepSounds[0];
    m_FootstepSounds[0] = m_AudioSource->clip;
}

void FirstPersonController::updateCameraPosition(float speed) {
    if (!m_UseHeadBob || !m_Camera) return;
    Object& camera = m_Camera->object();
    const float moverSpeed = glm::length(m_Mover->velocity());
    Vec3 position;
    // The player may turn the walk's bob off; the landing dip below stays either way.
    if (moverSpeed > 0 && m_Mover->isGrounded() && desktopSettings().headBob) {
        camera.setLocalPosition(
            m_HeadBob.DoHeadBob(moverSpeed + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten),
                                engine().clock().fixedDeltaTime()));
        position = camera.localPosition();
        position.y = camera.localPosition().y - m_JumpBob.Offset();
    } else {
        position = camera.localPosition();
        position.y = m_CameraRestPosition.y - m_JumpBob.Offset();
    }
    camera.setLocalPosition(position);
}

void FirstPersonController::playJumpSound() {
    if (!m_AudioSource) return;
    m_AudioSource->clip = m_JumpSound;
    m_AudioSource->play();
}

void FirstPersonController::playLandingSound() {
    if (m_AudioSource) {
        m_AudioSource->clip = m_LandSound;
        m_AudioSource->play();
    }
    m_NextStep = m_StepCycle + 0.5f;
}

void FirstPersonController::onMoverContact(const MoverContact& contact) {
    // Standing on a body does not shove it; only what the capsule walks into.
    if (m_CollisionFlags == CollisionFlags::Below) return;
    RigidBody* body = contact.body;
    if (!body || body->isKinematic || !m_Mover) return;
    body->addImpulseAtPoint(m_Mover->velocity() * 0.1f, contact.point);
}

void FirstPersonController::RunButtonDown() {
    m_RunHeld = true;
}
void FirstPersonController::RunButtonUp() {
    m_RunHeld = false;
}

// Hiding.

void FirstPersonController::Hide() {
    if (!m_HidingPlace || m_IsHidden || playIsOver()) return;
    engine().clock().setTimeScale(1);
    m_HidingPlace->ActivateHideCamera();
    m_IsHidden = true;
    m_RunHeld = false;
    if (m_IsCharging) stopCharging();
    withdrawAimOffers();
    if (!m_UI) return;
    for (Object* control : {m_UI->playControl1, m_UI->playControl3, m_UI->playControl2, m_UI->playControl4,
                            m_UI->playControl7, m_UI->playControl6})
        hide(control);
    show(m_UI->unhideButton);
    hide(m_UI->hideButton);
    // Only leaving and looking are offered from under the bed; the task offers come back after.
    m_ActivateOfferedBeforeHiding = m_UI->activateButton && m_UI->activateButton->activeSelf();
    m_DeactivateOfferedBeforeHiding = m_UI->deactivateButton && m_UI->deactivateButton->activeSelf();
    for (Object* offer :
         {m_UI->activateButton, m_UI->deactivateButton, m_UI->donutButton, objectOf(m_UI->dropButton)})
        hide(offer);
}

void FirstPersonController::UnHide() {
    if (!m_HidingPlace) return;
    engine().clock().setTimeScale(1);
    m_HidingPlace->DisActivateHideCamera();
    m_IsHidden = false;
    if (!m_UI) return;
    hide(m_UI->unhideButton);
    for (Object* control : {m_UI->playControl1, m_UI->playControl3, m_UI->playControl2, m_UI->playControl4,
                            m_UI->playControl7, m_UI->playControl6})
        show(control);
    if (playIsOver()) return;
    if (m_ActivateOfferedBeforeHiding && !m_ObjectActivated) show(m_UI->activateButton);
    if (m_DeactivateOfferedBeforeHiding && !m_ObjectDeactivated) show(m_UI->deactivateButton);
    if (m_DonutCount > 0) show(m_UI->donutButton);
    if (m_IsHolding) show(objectOf(m_UI->dropButton));
}

// Triggers: the objective table, in its order.

void FirstPersonController::onTriggerEnter(Collider& other) {
    Object& entered = other.object();
    const std::string& name = entered.name();
    // Once the level is over, walking into things offers nothing more.
    const bool offers = m_UI && !playIsOver();
    if (name == "Bed") {
        if (offers && !m_IsHidden) show(m_UI->hideButton);
        if (!m_IsHidden) m_HidingPlace = entered.getComponent<HidingCam>();
    }
    if (name == "Key") {
        m_HasKey = true;
        entered.removeAfter(0.3f);
        if (m_UI) show(m_UI->keyNotice);
    }
    if (name == "ItemForActivate") {
        m_HasActivationItem = true;
        entered.removeAfter(0.4f);
        if (m_UI) show(m_UI->itemNotice);
    }
    if (name == "ItemForDisactivate") {
        m_HasDeactivationItem = true;
        entered.removeAfter(0.4f);
        if (m_UI) show(m_UI->itemNotice);
    }
    if (name == "Loot") {
        entered.removeAfter(0.4f);
        m_HasLoot = true;
        if (m_UI) show(m_UI->itemNotice);
    }
    if (name == "ActivateObj" && !m_ObjectActivated && m_HasActivationItem && offers && !m_IsHidden)
        show(m_UI->activateButton);
    if (name == "DisActivateObj" && !m_ObjectDeactivated && m_HasDeactivationItem && offers && !m_IsHidden)
        show(m_UI->deactivateButton);
    if (name == "Home" && oneOf(m_LevelNumber, {6, 7, 8, 9, 14}) && m_HasLoot) WinGame();
    if (entered.compareTag("Donut")) {
        m_DonutCount += 1;
        entered.removeAfter(0);
        if (m_UI) {
            if (offers && !m_IsHidden) show(m_UI->donutButton);
            if (m_UI->donutCountText) m_UI->donutCountText->text = std::to_string(m_DonutCount);
        }
    }
}

void FirstPersonController::onTriggerLeave(Collider& other) {
    const std::string& name = other.object().name();
    if (name == "Bed" && !m_IsHidden) {
        // While hidden the place stays ours, so the unhide button keeps working.
        if (m_UI) hide(m_UI->hideButton);
        m_HidingPlace = nullptr;
    }
    if (name == "ActivateObj" && m_UI) hide(m_UI->activateButton);
    if (name == "DisActivateObj" && m_UI) hide(m_UI->deactivateButton);
}

// Objectives and outcome.

void FirstPersonController::ActivateObject() {
    if (m_ObjectActivated || m_IsHidden || playIsOver()) return;
    m_ObjectActivated = true;
    startRoutine(activationRoutine());
    if (m_UI) hide(m_UI->activateButton);
}

Routine FirstPersonController::activationRoutine() {
    show(m_ActivationObject);
    co_await WaitSeconds{10};
    WinGame();
    hide(m_ActivationObject);
}

void FirstPersonController::DisActivateObject() {
    if (m_ObjectDeactivated || m_IsHidden || playIsOver()) return;
    m_ObjectDeactivated = true;
    hide(m_DeactivationTarget);
    if (m_UI) hide(m_UI->deactivateButton);
    if (oneOf(m_LevelNumber, {2, 3, 5, 13})) WinGame();
    if (m_LevelNumber == 15) startRoutine(finaleRoutine());
}

Routine FirstPersonController::finaleRoutine() {
    show(m_FinaleObject);
    if (m_UI)
        for (Object* control : {m_UI->playControl4, m_UI->playControl5, m_UI->playControl6,
                                m_UI->playControl1, m_UI->playControl2, m_UI->playControl3})
            hide(control);
    co_await WaitSeconds{10};
    WinGame();
}

void FirstPersonController::WinGame() {
    // A caught player has lost: a countdown that ends after the catch wins nothing.
    if (m_IsCaught) return;
    if (!m_HasWon) endPlay();
    m_HasWon = true;
    PreferenceStore& store = preferences();
    if (m_LevelNumber > store.getInt(SettingsKeys::kCompletedLevels))
        store.setInt(SettingsKeys::kCompletedLevels, m_LevelNumber);
    startRoutine(winWindowRoutine());
}

Routine FirstPersonController::winWindowRoutine() {
    co_await WaitSeconds{m_LevelNumber == 12 ? 10.0 : 5.0};
    if (m_UI) show(m_UI->winWindow);
}

void FirstPersonController::GameOver() {
    // Nothing turns a win into a loss, and one catch is enough.
    if (m_HasWon || m_IsCaught) return;
    startRoutine(gameOverRoutine());
}

void FirstPersonController::endPlay() {
    // Caught or won: the level is decided, nothing more is offered.
    if (m_IsCharging) stopCharging();
    m_JumpRequested = false;
    withdrawAimOffers();
    if (!m_UI) return;
    for (Object* offer : {m_UI->hideButton, m_UI->activateButton, m_UI->deactivateButton, m_UI->donutButton,
                          objectOf(m_UI->dropButton)})
        hide(offer);
}

Routine FirstPersonController::gameOverRoutine() {
    m_IsCaught = true;
    endPlay();
    if (m_UI)
        for (Object* control :
             {m_UI->playControl4, m_UI->playControl5, m_UI->playControl6, m_UI->playControl7,
              m_UI->playControl1, m_UI->playControl2, m_UI->playControl3})
            hide(control);
    if (m_IsHolding) hide(m_PickTarget);
    if (m_AudioSource) m_AudioSource->playOneShot(m_CaughtSound);
    co_await WaitSeconds{3.5};
    if (m_UI) show(m_UI->gameOverWindow);
}

}  // namespace hm
