#pragma once
#include "platform/core/Engine.h"
#include "platform/settings/DesktopSettings.h"

namespace hm {

class DesktopInput;
class GlRenderer;
class Window;

// Puts the desktop settings into effect: the look and sticks, the binding table, captions, the
// picture's brightness, vsync and fullscreen at once; the field of view on the player's camera in
// every frame (a scene may bring a new one).
class DesktopSettingsApplier : public Subsystem {
  public:
    DesktopSettingsApplier(Engine& engine, Window& window, GlRenderer& renderer, DesktopInput& input,
                           bool scripted)
        : engine_(engine), window_(window), renderer_(renderer), input_(input), scripted_(scripted) {
        engine_.addSubsystem(this);
    }
    ~DesktopSettingsApplier() override { engine_.removeSubsystem(this); }
    DesktopSettingsApplier(const DesktopSettingsApplier&) = delete;
    DesktopSettingsApplier& operator=(const DesktopSettingsApplier&) = delete;

    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene&) override { view_ = nullptr; }

    void apply(const DesktopSettings& s);
    // Before each frame: the view camera's vertical angle for the chosen horizontal one.
    void beforeFrame(const DesktopSettings& s);

  private:
    Engine& engine_;
    Window& window_;
    GlRenderer& renderer_;
    DesktopInput& input_;
    bool scripted_;  // --frames runs keep their own window and pace
    class Camera* view_ = nullptr;  // the player's view camera in this scene
};

// The vertical field of view, degrees, that gives this horizontal one on a picture of this aspect.
float verticalFieldOfView(float horizontalDegrees, float aspect);

}  // namespace hm
