#include "player/HidingCam.h"

#include "game/SettingsKeys.h"
#include "platform/core/Engine.h"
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

namespace {
// Every hiding place in the house reads the same look axis every frame: the two input maps are
// asked once a frame, and each place scales the readings as lookInput does.
float yawThisFrame(float sensitivity) {
    static uint64_t frame = 0;
    static float held = 0, swiped = 0;
    Engine& engine = Engine::current();
    if (frame != engine.clock().frameSerial()) {
        frame = engine.clock().frameSerial();
        held = engine.input().axis("Horizontal1");
        swiped = engine.swipeInput().axis("Horizontal1");
    }
    return scaleLook(held, swiped, sensitivity);
}
}  // namespace

void HidingCam::onUpdate() {
    // Turns every frame, hidden or not: a place used once keeps drifting with the look axis.
    const float yaw = yawThisFrame(sensitivity);
    // No turn is no change: every hiding place in the house asks each frame, so spare the sine.
    if (yaw != 0.0f) viewRotation = viewRotation * glm::angleAxis(glm::radians(yaw), kUp);
    if (hideCamera && (viewRotation != handed_ || hideCamera->localRotation() != stored_)) {
        hideCamera->setLocalRotation(viewRotation);
        handed_ = viewRotation;
        stored_ = hideCamera->localRotation();
    }
}

}  // namespace hm
