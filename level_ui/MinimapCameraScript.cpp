#include "level_ui/MinimapCameraScript.h"

#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace hm {

// By name, not by tag: the minimap follows the object called "Player".
void MinimapCameraScript::onStart() {
    playerTransform = object().scene() ? object().scene()->find("Player") : nullptr;
}

void MinimapCameraScript::onLateUpdate() {
    if (!playerTransform) return;
    // Moved only when the player has moved: a map held still keeps its drawn picture.
    const Vec3 above = playerTransform->position() + kUp * cameraHeight;
    if (above != object().position()) object().setPosition(above);
}

}  // namespace hm
