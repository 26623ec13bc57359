#pragma once
#include <string>

#include "platform/input/InputMap.h"

namespace hm {

// What a desktop player sets beyond the game's own preferences: look, picture, window, captions
// and the binding table. Kept in a file of its own (settings.toml in the user's config folder).
struct DesktopSettings {
    static constexpr float kMinFieldOfView = 70, kMaxFieldOfView = 110;  // horizontal, degrees
    static constexpr float kMinMouseSpeed = 0.005f, kMaxMouseSpeed = 0.5f;  // degrees per mouse count
    static constexpr float kMinBrightness = 0.5f, kMaxBrightness = 1.8f;
    static constexpr float kMinStickSpeed = 0.25f, kMaxStickSpeed = 3;  // share of the usual turn
    static constexpr float kMaxDeadZone = 0.6f;

    bool invertMouseY = false;
    bool invertGamepadY = false;
    float mouseDegreesPerCount = 0.05f;  // about 90 degrees in 7 cm at 800 dpi
    float fieldOfView = 90;              // horizontal, degrees
    float brightness = 1;                // gain on the picture
    bool headBob = true;                 // the walk's bob (the landing dip stays)
    bool captions = true;
    bool fullscreen = false;
    int windowWidth = 1280, windowHeight = 720;  // when windowed, screen coordinates
    bool vsync = true;
    float rightStickSpeed = 1;     // share of the usual turn at full deflection
    float stickDeadZone = 0.18f;   // share of a stick's travel that counts as centred
    InputBindings bindings;

    // Every value put back inside its range.
    void clamp();
    bool operator==(const DesktopSettings&) const = default;
};

// The settings as file text (TOML) and back. Reading takes what it understands: unknown keys are
// ignored, a value of the wrong kind or out of range is a problem (false, with what is wrong).
std::string formatDesktopSettings(const DesktopSettings& s);
bool parseDesktopSettings(const std::string& text, DesktopSettings& out, std::string& problem);

// The settings file in a folder: loaded on start, written atomically on every change.
class DesktopSettingsFile {
  public:
    static constexpr const char* fileName = "settings.toml";

    explicit DesktopSettingsFile(std::string directory) : directory_(std::move(directory)) {}
    std::string path() const { return directory_ + "/" + fileName; }

    // Reads the file into s. A missing file leaves the defaults; an unreadable or malformed one is
    // moved aside (settings.toml.corrupt-N), the defaults are used and one line is logged.
    void load(DesktopSettings& s);
    // Writes s; false with one logged line per run of failures (the old file stays whole).
    bool save(const DesktopSettings& s);

  private:
    std::string directory_;
    bool failureLogged_ = false;
};

// The process-wide settings (the defaults until the game loads its file).
DesktopSettings& desktopSettings();

}  // namespace hm
