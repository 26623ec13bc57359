/*
 * Hands the chosen settings to the parts that use them. apply() pushes the values that hold until
 * changed, while sceneLoaded() finds the player's camera and beforeFrame() sets its angle each
 * frame, so a resized window is followed. Between scenes the camera pointer is null and
 * beforeFrame() does nothing.
 */
#include "platform/desktop/DesktopSettingsApply.h"

#include <cmath>

#include "platform/audio/Captions.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/Window.h"
#include "platform/render/Camera.h"

namespace hm {

namespace {
constexpr float kFullStickSwipe = 900.0f;  // swipe pixels per second at full right stick, speed 1
}

// For 90 degrees at 16:9, tan(45) / 1.778 = 0.5625, which gives about 58.7 degrees. The floor of
// 0.1 avoids dividing by zero.
float verticalFieldOfView(float horizontalDegrees, float aspect) {
    const float h = glm::radians(horizontalDegrees);
    return glm::degrees(2 * std::atan(std::tan(h / 2) / std::max(aspect, 0.1f)));
}

void DesktopSettingsApplier::apply(const DesktopSettings& s) {
    LookTuning& t = input_.tuning();
    t.mouseDegreesPerCount = s.mouseDegreesPerCount;
    t.invertMouseY = s.invertMouseY;
    t.invertGamepadY = s.invertGamepadY;
    t.rightStickSpeed = kFullStickSwipe * s.rightStickSpeed;
    t.stickDeadZone = s.stickDeadZone;
    inputBindings() = s.bindings;
    // Must follow the new binding table, so that the router refreshes from it and not from the old
    // one.
    engine_.inputRouter().refresh();
    if (CaptionFeed* captions = CaptionFeed::current()) captions->enabled = s.captions;
    renderer_.setBrightness(s.brightness);
    if (scripted_) return;
    if (window_.vsync() != s.vsync) window_.setVsync(s.vsync);
    if (window_.fullscreen() != s.fullscreen) window_.setFullscreen(s.fullscreen);
}

void DesktopSettingsApplier::sceneLoaded(Scene& scene) {
    Object* player = scene.findWithTag("Player");
    view_ = player ? player->getComponentInChildren<Camera>(true) : nullptr;
    // An orthographic camera has no field of view, and one drawing to a texture isn't the window's
    // picture.
    if (view_ && (view_->orthographic || view_->renderToTexture)) view_ = nullptr;
}

void DesktopSettingsApplier::beforeFrame(const DesktopSettings& s) {
    if (!view_) return;
    const float aspect = float(window_.pixelWidth()) / float(std::max(1, window_.pixelHeight()));
    view_->fieldOfView = verticalFieldOfView(s.fieldOfView, aspect);
}

}  // namespace hm
