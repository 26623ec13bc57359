/*
 * Ties string names to members of the world components, so that they can be reached by name
 * through the Registry. Each add call introduces one type, and the calls chained to it attach its
 * data members and, for doors and padlocks, its callable methods. The strings are independent of
 * the C++ identifiers, so renaming a member does not rename its field.
 */
#include "world/WorldTypes.h"

#include <algorithm>

#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "player/FirstPersonController.h"
#include "world/BreakGlassScript.h"
#include "world/CatchCamera.h"
#include "world/CurFloorScript.h"
#include "world/DoorContrScript.h"
#include "world/EnemyControl.h"
#include "world/EnemyOpenDoor.h"
#include "world/LockControl.h"

namespace hm {

void registerWorldTypes(Registry& r) {
    // Not every value set here survives start-up: onStart overwrites catchDistance with 3.05,
    // waypointIndex with 0, and the footstepSource, navAgent and animator references. A
    // floorNumber set here holds until the enemy enters a floor zone.
    r.add<EnemyControl>("EnemyControl")
        .field("sightRange", &EnemyControl::sightRange)
        .field("catchDistance", &EnemyControl::catchDistance)
        .field("gateIgnoreLayers", &EnemyControl::gateIgnoreLayers)
        .field("sightIgnoreLayers", &EnemyControl::sightIgnoreLayers)
        .field("footstepClip", &EnemyControl::footstepClip)
        .field("waypoints", &EnemyControl::waypoints)
        .field("markerAnchor", &EnemyControl::markerAnchor)
        .field("aboveMarker", &EnemyControl::aboveMarker)
        .field("belowMarker", &EnemyControl::belowMarker)
        .field("caughtObject", &EnemyControl::caughtObject)
        .field("footstepSource", &EnemyControl::footstepSource)
        .field("navAgent", &EnemyControl::navAgent)
        .field("animator", &EnemyControl::animator)
        .field("playerTransform", &EnemyControl::playerTransform)
        .field("playerController", &EnemyControl::playerController)
        .field("floorNumber", &EnemyControl::floorNumber)
        .field("waypointIndex", &EnemyControl::waypointIndex)
        .field("isChasing", &EnemyControl::isChasing)
        .field("isWaiting", &EnemyControl::isWaiting)
        .field("isDizzy", &EnemyControl::isDizzy)
        .field("isHunting", &EnemyControl::isHunting);
    // The private wanted pose and last turn are working state and stay unregistered.
    r.add<CatchCamera>("CatchCamera")
        .field("face", &CatchCamera::face)
        .field("blockingLayers", &CatchCamera::blockingLayers)
        .field("clearance", &CatchCamera::clearance);
    // Setting isOpen only changes the flag; the operations also drive the animator. Neither
    // operation checks isUnlocked, so OpenDoor called by name opens a padlocked door too.
    r.add<DoorContrScript>("DoorContrScript")
        .field("isOpen", &DoorContrScript::isOpen)
        .field("isUnlocked", &DoorContrScript::isUnlocked)
        .field("animator", &DoorContrScript::animator)
        .operation("OpenDoor", &DoorContrScript::OpenDoor)
        .operation("CloseDoor", &DoorContrScript::CloseDoor);
    r.add<EnemyOpenDoor>("EnemyOpenDoor").field("door", &EnemyOpenDoor::door);
    // Both references are looked up again in onCreate, which replaces earlier values. OpenLock
    // leaves the door closed, so opening it takes a separate OpenDoor.
    r.add<LockControl>("LockControl")
        .field("door", &LockControl::door)
        .field("lockBody", &LockControl::lockBody)
        .operation("OpenLock", &LockControl::OpenLock);
    r.add<CurFloorScript>("CurFloorScript").field("floorNumber", &CurFloorScript::floorNumber);
    r.add<BreakGlassScript>("BreakGlassScript")
        .field("intactGlass", &BreakGlassScript::intactGlass)
        .field("brokenGlass", &BreakGlassScript::brokenGlass)
        .field("breakSource", &BreakGlassScript::breakSource)
        .field("breakClip", &BreakGlassScript::breakClip)
        .field("isBroken", &BreakGlassScript::isBroken);
}

}  // namespace hm
