// The player controller's aim checks (what is offered where the player looks) and what the
// offered buttons do: doors, padlocks, carrying and throwing, eating.

#include "player/FirstPersonController.h"

#include <string>

#include "level_ui/UIController.h"
#include "platform/core/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "player/ControllerParts.h"
#include "world/DoorContrScript.h"
#include "world/LockControl.h"

namespace hm {

using namespace controller_parts;

namespace {

// One limit, in metres, for the pick ray and for withinReach: with a shorter reach an item could
// be offered and withdrawn in turn.
constexpr float kPickRange = 2.8f;
constexpr float kDoorRange = 2.5f;
constexpr float kLockRange = 2.5f;
constexpr float kChargeStep = 0.07f;
constexpr float kDonutStamina = 25.0f;

}  // namespace

// Aim checks.

bool FirstPersonController::withinReach(const Object& item) const {
    if (item.removed() || !item.activeInHierarchy()) return false;
    // The ray meets an item's surface while its position may lie deeper, so the bounding radius
    // comes off: an item 3.1 m away with a radius of 0.4 counts as 2.7 and is in reach.
    return glm::distance(m_AimRay.origin, item.position()) - boundingRadius(item) <= kPickRange;
}

// The flag has to fall together with the listeners: if it stayed set, pickCheck would show the
// button again without giving it anything to call. m_PickTarget stays as it is.
void FirstPersonController::withdrawPickOffer() {
    Button* pickButton = m_UI ? m_UI->pickButton : nullptr;
    hide(objectOf(pickButton));
    if (pickButton) pickButton->clicked.removeAllListeners();
    m_PickListenerAdded = false;
}

// Takes back the pick, door and padlock offers together. With the aimed door and padlock cleared,
// a late ControlDoor or OpenLock finds nothing to open.
void FirstPersonController::withdrawAimOffers() {
    withdrawPickOffer();
    m_AimedDoor = nullptr;
    if (m_UI) hide(m_UI->doorButton);
    if (m_DoorButton) m_DoorButton->clicked.removeAllListeners();
    m_DoorListenerAdded = false;
    m_AimedLock = nullptr;
    if (m_UI) hide(m_UI->lockButton);
    if (m_LockButton) m_LockButton->clicked.removeAllListeners();
    m_LockListenerAdded = false;
}

void FirstPersonController::pickCheck() {
    Button* pickButton = m_UI ? m_UI->pickButton : nullptr;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return;
    // An offer kept while the aim rests on something else lapses once the item is out of reach.
    if (m_PickListenerAdded && !m_IsHolding && (!m_PickTarget || !withinReach(*m_PickTarget)))
        withdrawPickOffer();
    m_AimHit =
        world->raycast(m_AimRay.origin, m_AimRay.direction, kPickRange, defaultRaycastLayers(), &object());
    // Only the button goes here. The listener and its flag stay, so aiming at an item again just
    // has to show the button.
    if (!m_AimHit) {
        hide(objectOf(pickButton));
        return;
    }
    Object* hit = m_AimHit->object;
    // While an item is held, m_PickTarget must not move to another one, because DropButtonUp
    // throws whatever it points to.
    if (hit && hit->compareTag("Pick") && !m_IsHolding) {
        m_PickTarget = hit;
        show(objectOf(pickButton));
        // The listener reads m_PickTarget when clicked, so one is enough however often the target
        // changes; the flag keeps repeated checks from stacking up more.
        if (!m_PickListenerAdded && pickButton) {
            pickButton->clicked.addListener([this] { pickUp(); });
            m_PickListenerAdded = true;
        }
    }
    // Anything else leaves the offer as it was: the button still picks the last item.
}

void FirstPersonController::doorCheck() {
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return;
    // Only the door layer is asked for, so objects on other layers neither count as hits nor block
    // the ray.
    m_AimHit = world->raycast(m_AimRay.origin, m_AimRay.direction, kDoorRange,
                              layers::mask({"DoorMainLayer"}), &object());
    Object* hit = m_AimHit ? m_AimHit->object : nullptr;
    if (hit && hit->compareTag("Door")) {
        m_AimedDoor = hit->getComponent<DoorContrScript>();
        // A locked door takes the button away, so an offer made for the door beside it cannot
        // open this one.
        if (m_UI) {
            if (m_AimedDoor && m_AimedDoor->isUnlocked)
                show(m_UI->doorButton);
            else
                hide(m_UI->doorButton);
        }
        // Added for a locked door too, since ControlDoor tests isUnlocked itself. A second
        // listener would make one click call ControlDoor twice.
        if (!m_DoorListenerAdded && m_DoorButton) {
            m_DoorButton->clicked.addListener([this] { ControlDoor(); });
            m_DoorListenerAdded = true;
        }
        return;
    }
    // Looking away ends the offer completely, unlike in pickCheck, where the last item can stay on
    // offer.
    m_AimedDoor = nullptr;
    if (m_UI) hide(m_UI->doorButton);
    if (m_DoorButton) m_DoorButton->clicked.removeAllListeners();
    m_DoorListenerAdded = false;
}

void FirstPersonController::lockCheck() {
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return;
    m_AimHit = world->raycast(m_AimRay.origin, m_AimRay.direction, kLockRange, layers::mask({"LockLayer"}),
                              &object());
    Object* hit = m_AimHit ? m_AimHit->object : nullptr;
    if (hit && hit->compareTag("Lock")) {
        // Without a key there is nothing to withdraw either: m_HasKey is never cleared, so no
        // padlock offer can have been made before.
        if (!m_HasKey) return;
        m_AimedLock = hit->getComponent<LockControl>();
        if (m_UI) show(m_UI->lockButton);
        if (!m_LockListenerAdded && m_LockButton) {
            m_LockButton->clicked.addListener([this] { OpenLock(); });
            m_LockListenerAdded = true;
        }
        return;
    }
    m_AimedLock = nullptr;
    if (m_UI) hide(m_UI->lockButton);
    if (m_LockButton) m_LockButton->clicked.removeAllListeners();
    m_LockListenerAdded = false;
}

// Interactions.

void FirstPersonController::ControlDoor() {
    if (m_IsHidden || playIsOver()) return;
    // The door is judged at the moment of the click, not when the button appeared, and isOpen
    // decides which way it goes.
    if (m_AimedDoor && m_AimedDoor->isUnlocked) {
        if (m_AimedDoor->isOpen)
            m_AimedDoor->CloseDoor();
        else
            m_AimedDoor->OpenDoor();
    }
    if (m_AudioSource) m_AudioSource->playOneShot(m_DoorSound);
}

void FirstPersonController::OpenLock() {
    if (!m_AimedLock || m_IsHidden || playIsOver()) return;
    m_AimedLock->OpenLock();
    if (m_AudioSource) m_AudioSource->playOneShot(m_UnlockSound);
    // On these levels the opened padlock is itself the win; on the others play goes on.
    if (oneOf(m_LevelNumber, {1, 4, 12})) WinGame();
}

void FirstPersonController::pickUp() {
    if (!m_PickTarget || m_IsHolding || m_IsHidden || playIsOver()) return;
    // The player or the item may have moved since the last pickCheck, so the reach is tested again
    // at the click.
    if (!withinReach(*m_PickTarget)) {
        withdrawPickOffer();
        return;
    }
    Object& item = *m_PickTarget;
    // Without gravity and with strong drag the body does not fall or drift off while carried. Its
    // earlier values are not saved: DropButtonUp writes fixed ones.
    if (auto* body = item.getComponent<RigidBody>()) {
        body->angularDrag = 10;
        body->drag = 10;
        body->useGravity = false;
        body->mass = 0;
    }
    m_IsHolding = true;
    if (m_HoldPoint) {
        item.setPosition(m_HoldPoint->position());
        // The hold point's world rotation goes in as the item's local one, then the re-parenting
        // keeps the resulting world pose.
        item.setLocalRotation(m_HoldPoint->rotation());
        // The item becomes a sibling of the hold point and so moves with the same parent.
        item.setParent(m_HoldPoint->parent(), true);
        keepOnPlayersSide(item);
    }
    // Flag and listeners are reset together, so that pickCheck can make a new offer once the item
    // has been thrown.
    m_PickListenerAdded = false;
    Button* pickButton = m_UI ? m_UI->pickButton : nullptr;
    if (pickButton) pickButton->clicked.removeAllListeners();
    hide(objectOf(pickButton));
    if (m_UI) show(objectOf(m_UI->dropButton));
    hide(objectOf(m_ThrowPowerSlider));
}

void FirstPersonController::DropButtonDown() {
    // m_ChargeRoutine holds a single handle, so a second routine started during a charge would
    // leave the first one out of reach of stopRoutine.
    if (m_IsCharging || !m_IsHolding || m_IsHidden || playIsOver()) return;
    m_ChargeRoutine = startRoutine(chargeRoutine());
    show(objectOf(m_ThrowPowerSlider));
}

// Swings the slider from 0 up to kMaxThrowPower and back for as long as the button is held; the
// moment of release picks the power. The step is per frame, not per second: 0.07 at 60 frames a
// second moves the slider 4.2 units a second.
Routine FirstPersonController::chargeRoutine() {
    m_IsCharging = true;
    Slider* slider = m_ThrowPowerSlider;
    if (!slider) {
        m_IsCharging = false;
        co_return;
    }
    Clock& clock = engine().clock();
    slider->setValue(0);
    bool rising = true;
    // A hundredth of the frame time is always over by the next frame: one step per frame.
    while (slider->value() <= kMaxThrowPower && rising) {
        co_await WaitSeconds{clock.deltaTime() * 0.01};
        slider->setValue(slider->value() + kChargeStep);
        // The turn is decided by this flag, not by the loop's own limit: a slider that stops at
        // its maximum would never go past it, and the loop would not end.
        if (slider->value() >= kMaxThrowPower) rising = false;
    }
    while (slider->value() >= 0 && !rising) {
        co_await WaitSeconds{clock.deltaTime() * 0.01};
        slider->setValue(slider->value() - kChargeStep);
        if (slider->value() <= 0) rising = true;
    }
    m_IsCharging = false;
    // One full swing is over and a new routine begins the next. Its handle replaces the finished
    // one, so a release stops the swing that is running.
    if (!m_IsCharging) m_ChargeRoutine = startRoutine(chargeRoutine());
}

// A stopped routine never reaches its own last lines, so m_IsCharging is cleared here; left set,
// it would make DropButtonDown refuse each later charge.
void FirstPersonController::stopCharging() {
    stopRoutine(m_ChargeRoutine);
    m_IsCharging = false;
    hide(objectOf(m_ThrowPowerSlider));
}

void FirstPersonController::DropButtonUp() {
    // A release that outlives the offer (hidden, caught, won) throws nothing.
    if (!m_IsHolding || m_IsHidden || playIsOver()) {
        stopCharging();
        return;
    }
    stopRoutine(m_ChargeRoutine);
    m_IsCharging = false;
    // Read once the routine has stopped, so the value is the one shown at release. Without a
    // slider the previous power is used again.
    if (m_ThrowPowerSlider) m_ThrowPower = m_ThrowPowerSlider->value();
    hide(objectOf(m_ThrowPowerSlider));
    RigidBody* body = m_PickTarget ? m_PickTarget->getComponent<RigidBody>() : nullptr;
    if (body) {
        body->useGravity = true;
        body->mass = 1.0f;
        body->drag = 0.05f;
        body->angularDrag = 0;
    }
    m_IsHolding = false;
    if (m_AudioSource) m_AudioSource->playOneShot(m_ThrowSound);
    if (m_PickTarget) m_PickTarget->setParent(nullptr, true);
    if (body && m_Camera) {
        const Vec3 f = m_Camera->object().forward();
        // The upward 5 is added whatever the pitch, so a level throw still rises: looking along z
        // at power 0.5 gives (0, 5, 10) * 0.5 = (0, 2.5, 5). With the mass of 1 set above, that is
        // also the change of velocity in m/s.
        body->addImpulse(Vec3(f.x * 10.0f, f.y + 5.0f, f.z * 10.0f) * m_ThrowPower);
    }
    m_PickListenerAdded = false;
    if (m_UI) hide(objectOf(m_UI->dropButton));
}

void FirstPersonController::EatFood() {
    if (m_IsHidden || playIsOver()) return;
    if (m_DonutCount >= 1) {
        m_DonutCount -= 1;
        m_Stamina += kDonutStamina;  // no ceiling here: the next frame's stamina step clamps it
        if (m_AudioSource) m_AudioSource->playOneShot(m_EatSound);
    }
    // The label is refreshed even if nothing was eaten. Going from 2 donuts to 1 shows "1"; at 0
    // the button is hidden and the text emptied, so no "0" stays behind.
    TextLabel* count = m_UI ? m_UI->donutCountText : nullptr;
    if (count) count->text = std::to_string(m_DonutCount);
    if (m_DonutCount <= 0) {
        if (m_UI) hide(m_UI->donutButton);
        if (count) count->text.clear();
    }
}

}  // namespace hm
