#include "world/EnemyControl.h"

#include "game/GameValues.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Preferences.h"
#include "player/FirstPersonController.h"

namespace hm {

namespace {
constexpr float kFootstepSpeed = 0.21f;  // m/s the agent must beat for a footstep
constexpr float kWaypointReach = 0.51f;  // m from a waypoint that counts as there
constexpr float kPatrolSpeed = 2.0f;     // m/s
constexpr float kHuntSpeed = 5.0f;       // m/s
constexpr float kNoticeAngle = 161.0f;   // degrees from forward; beyond it the player is behind
constexpr float kEyeHeight = 1.0f;       // m above the enemy's position
constexpr float kCatchDistance = 3.05f;  // m, the value in play
constexpr float kCaughtStoppingDistance = 3.2f;
constexpr float kStunSpeed = 2.8f;    // m/s a thrown item must beat
constexpr double kHuntWindow = 13.5;  // s
}  // namespace

void EnemyControl::onStart() {
    if (aboveMarker) aboveMarker->setActive(false);
    if (belowMarker) belowMarker->setActive(false);
    if (caughtObject) caughtObject->setActive(false);

    if (Object* player = object().scene() ? object().scene()->findWithTag("Player") : nullptr) {
        playerController = player->getComponent<FirstPersonController>();
        playerTransform = player;
    }
    footstepSource = object().getComponent<AudioSource>();
    navAgent = object().getComponent<NavAgent>();
    animator = object().getComponent<AnimationController>();
    // The player hears where the enemy walks.
    if (footstepSource) footstepSource->spatial = true;

    catchDistance = kCatchDistance;
    waypointIndex = 0;
}

void EnemyControl::onUpdate() {
    footsteps();
    patrol();
    sightAndHunt();
}

void EnemyControl::footsteps() {
    if (!navAgent || !footstepSource) return;
    if (glm::length(navAgent->velocity()) > kFootstepSpeed && !footstepSource->isPlaying()) {
        footstepSource->clip = footstepClip;
        footstepSource->play();
    }
}

void EnemyControl::patrol() {
    if (isChasing || isDizzy || waypoints.empty() || !navAgent) return;
    if (waypointIndex < 0 || waypointIndex >= int(waypoints.size()) || !waypoints[size_t(waypointIndex)])
        return;
    const Vec3 target = waypoints[size_t(waypointIndex)]->position();
    if (!isWaiting) {
        navAgent->setDestination(target);
        if (animator) animator->setFloat("WalkSpeed", glm::length(navAgent->velocity()));
    }
    if (glm::distance(target, object().position()) < kWaypointReach && !isWaiting) {
        if (animator) animator->setFloat("WalkSpeed", 0);
        startRoutine(WaitAtWaypoint());
    }
}

void EnemyControl::sightAndHunt() {
    if (!playerTransform || !playerController || !navAgent) return;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return;

    const Vec3 here = object().position();
    const Vec3 look = playerTransform->position() - here;
    const float lookAngle = angleBetweenDegrees(look, object().forward());
    const float lookLength = glm::length(look);
    // Standing on the very same point gives no direction to look in: nothing is hit.
    if (!(lookLength > 1e-6f)) return;
    const Vec3 origin = here + kUp * kEyeHeight;
    const Vec3 direction = look / lookLength;

    // When no sighting could change a thing, the rays are spared; the world is still brought up
    // to date here, as the first query of a frame would, so later queries see the same poses.
    if (!sightCanMatter(lookAngle)) {
        if (sightRange > 0) world->syncIfStale();  // a ray of no length asks nothing
        return;
    }
    // The enemy's own colliders surround the ray's origin; it never sees itself.
    auto gate = world->raycast(origin, direction, sightRange, ~gateIgnoreLayers.bits, &object());
    if (!gate) return;
    // Both rays pass the same layers in the template: the second would only ask again.
    auto hit = sightIgnoreLayers.bits == gateIgnoreLayers.bits
                   ? gate
                   : world->raycast(origin, direction, sightRange, ~sightIgnoreLayers.bits, &object());
    if (!hit) return;
    Object* seen = hit->body ? &hit->body->object() : hit->object;

    if (seen == playerTransform && lookAngle < kNoticeAngle && !isDizzy && !isHunting &&
        !playerController->m_IsHidden) {
        startRoutine(HuntRoutine());
    } else if (!isHunting && !isDizzy) {
        navAgent->speed = kPatrolSpeed;
        isChasing = false;
    }

    if (isHunting && !isDizzy) {
        const Vec3 playerPosition = playerTransform->position();
        if (!playerController->m_IsHidden && glm::distance(here, playerPosition) < catchDistance) {
            navAgent->stoppingDistance = kCaughtStoppingDistance;
            if (!playerController->m_IsCaught && !playerController->m_HasWon) {
                if (caughtObject) caughtObject->setActive(true);
                playerController->GameOver();
            }
        }
        isChasing = true;
        isWaiting = false;
        navAgent->setDestination(playerPosition);
        navAgent->speed = kHuntSpeed;
        if (animator) animator->setFloat("WalkSpeed", glm::length(navAgent->velocity()));
    }
}

bool EnemyControl::sightCanMatter(float lookAngle) const {
    if (isDizzy) return false;   // a stunned enemy neither notices nor hunts
    if (isHunting) return true;  // the hunt goes on while the rays meet something
    if (lookAngle < kNoticeAngle && !playerController->m_IsHidden) return true;
    // Past noticing, a sighting only sets the patrol's pace, which may be set already.
    return navAgent->speed != kPatrolSpeed || isChasing;
}

void EnemyControl::onLateUpdate() {
    placeMarker(aboveMarker, PlayerFloor < floorNumber);
    placeMarker(belowMarker, PlayerFloor > floorNumber);
}

void EnemyControl::placeMarker(Object* marker, bool shown) {
    if (!marker) return;
    if (!shown) {
        marker->setActive(false);
        return;
    }
    marker->setActive(true);
    if (markerAnchor) marker->setPosition(markerAnchor->position());
}

void EnemyControl::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Pick") || isDizzy) return;
    RigidBody* body = other.attachedBody();
    if (!body) body = other.object().getComponentInParent<RigidBody>();
    // Held items have gravity off and never count.
    if (!body || !body->useGravity) return;
    if (glm::length(body->velocity()) > kStunSpeed) startRoutine(DizzyRoutine());
}

Routine EnemyControl::WaitAtWaypoint() {
    isWaiting = true;
    if (footstepSource) footstepSource->setVolume(preferences().getFloat("Volume"));
    co_await WaitSeconds{Random::global().range(1.1f, 5.2f)};
    // The same index may come up again; the enemy then pauses there once more.
    waypointIndex = Random::global().range(0, int(waypoints.size()));
    isWaiting = false;
}

Routine EnemyControl::DizzyRoutine() {
    if (navAgent) navAgent->speed = 0;
    isDizzy = true;
    if (animator) animator->setBool("Dizzy", true);
    co_await WaitSeconds{Random::global().range(7.0f, 12.0f)};
    if (animator) animator->setBool("Dizzy", false);
    isDizzy = false;
}

Routine EnemyControl::HuntRoutine() {
    if (playerController->m_IsHidden) co_return;
    isHunting = true;
    playerController->m_IsChased = true;
    co_await WaitSeconds{kHuntWindow};
    playerController->m_IsChased = false;
    isHunting = false;
}

}  // namespace hm
