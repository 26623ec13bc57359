#include "level_ui/MinimapCameraScript.h"

#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace hm {

// By name, not by tag: the minimap follows the object called "Player".
void MinimapCameraScript::onStart() {
    playerTransform = object().scene() ? object().scene()->find("Player") : nullptr;
}

void MinimapCameraScript::onLateUpdate() {
    if (playerTransform) object().setPosition(playerTransform->position() + kUp * cameraHeight);
}

}  // namespace hm
