/*
 * Writes the zone's storey into the entering EnemyControl or the shared PlayerFloor; EnemyControl
 * compares the two in its late update to show its floor markers.
 */
#include "world/CurFloorScript.h"

#include "game/GameValues.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "world/EnemyControl.h"

namespace hm {

void CurFloorScript::onTriggerEnter(Collider& other) {
    Object& entering = other.object();
    if (entering.compareTag("Enemy"))
        if (auto* enemy = entering.getComponentInParent<EnemyControl>()) enemy->floorNumber = floorNumber;
    if (entering.compareTag("Player")) PlayerFloor = floorNumber;
}

}  // namespace hm
