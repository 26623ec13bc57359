#include "world/EnemyOpenDoor.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "world/DoorContrScript.h"

namespace hm {

void EnemyOpenDoor::onCreate() {
    door = object().getComponentInChildren<DoorContrScript>();
}

// The lock is not asked: locked doors open in front of the enemy and stay locked for the player.
void EnemyOpenDoor::onTriggerEnter(Collider& other) {
    if (door && other.object().compareTag("Enemy")) door->OpenDoor();
}

void EnemyOpenDoor::onTriggerLeave(Collider& other) {
    if (door && other.object().compareTag("Enemy")) door->CloseDoor();
}

}  // namespace hm
