#include "player/HidingCam.h"

#include "game/SettingsKeys.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"
#include "player/MouseLook.h"

namespace hm {

void HidingCam::onEnabled() {
    if (setUp_) return;
    setUp_ = true;
    hideCamera = object().child(0);
    if (!hideCamera) return;
    viewRotation = hideCamera->localRotation();
    hideCamera->setActive(false);
}

void HidingCam::ActivateHideCamera() {
    if (hideCamera) hideCamera->setActive(true);
    sensitivity = preferences().getFloat(SettingsKeys::kSensitivity);
}

void HidingCam::DisActivateHideCamera() {
    if (hideCamera) hideCamera->setActive(false);
}

void HidingCam::onUpdate() {
    // Turns every frame, hidden or not: a place used once keeps drifting with the look axis.
    const float yaw = lookInput("Horizontal1", sensitivity);
    viewRotation = viewRotation * glm::angleAxis(glm::radians(yaw), kUp);
    if (hideCamera) hideCamera->setLocalRotation(viewRotation);
}

}  // namespace hm
