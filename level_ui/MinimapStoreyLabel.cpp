#include "level_ui/MinimapStoreyLabel.h"

#include "game/GameValues.h"
#include "platform/core/Object.h"

namespace hm {

void MinimapStoreyLabel::onPhysicsStep() {
    // Until the floor zone the player starts in has seen them, which happens after the first
    // physics step, PlayerFloor still holds the storey of the level played last.
    if (++physicsSteps_ == 2) groundStorey_ = PlayerFloor;
}

void MinimapStoreyLabel::onLateUpdate() {
    if (groundStorey_ == 0) return;
    const int index = PlayerFloor - groundStorey_ + 1;
    const int shown = index >= 0 && index < int(names.size()) ? index : -1;
    if (shown == shown_) return;
    shown_ = shown;
    for (int i = 0; i < int(names.size()); ++i)
        if (names[i]) names[i]->setActive(i == shown);
}

}  // namespace hm
