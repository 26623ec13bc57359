#include "level_ui/MinimapStoreyLabel.h"

#include <limits>

#include "game/GameValues.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "world/CurFloorScript.h"

namespace hm {

void MinimapStoreyLabel::onStart() {
    // A zone's centre lies half a storey up: the lowest one above the ground's level is the
    // ground floor; cellars lie below it.
    float lowest = std::numeric_limits<float>::max();
    if (Scene* scene = object().scene())
        scene->forEachObject([&](Object& o) {
            const auto* zone = o.getComponent<CurFloorScript>();
            if (!zone || o.removed()) return;
            const float y = o.position().y;
            if (y > 0 && y < lowest) lowest = y, groundStorey_ = zone->floorNumber;
        });
}

void MinimapStoreyLabel::onLateUpdate() {
    const int index = PlayerFloor - groundStorey_ + 1;
    const int shown = index >= 0 && index < int(names.size()) ? index : -1;
    if (shown == shown_) return;
    shown_ = shown;
    for (int i = 0; i < int(names.size()); ++i)
        if (names[i]) names[i]->setActive(i == shown);
}

}  // namespace hm
