#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/input/InputMap.h"

namespace hm {

class Button;
class Image;
class Registry;
class Slider;
class TextLabel;
class Toggle;

// Called after the options page changed the desktop settings: the window applies and saves them.
// Unset (headless runs), the settings change in memory only.
std::function<void()>& desktopSettingsChanged();

// The desktop options page: look, picture, window, captions and the key and gamepad bindings,
// applied at once. Its rows are children found by name at start ("MouseSpeed/Slider",
// "InvertMouse", "Calibration/Mark", ...); the binding rows are made under "Bindings", one per
// action a player rebinds. A binding row's button waits for the next key or gamepad button (Escape
// gives up); conflicts are listed under the rows; "ResetButton" puts back the defaults.
class OptionsPage : public Component {
  public:
    void onStart() override;
    void onDisabled() override { stopWaiting(); }
    void onRemoved() override { stopWaiting(); }
    void Open();
    void Close();
    void ResetBindings();
    // Waits for the input that the action (its index among the rows) is bound to next.
    void Rebind(int row);

    // The text a row's button shows and the conflicts line, for scripts and tests.
    std::string bindingText(int row) const;
    std::string conflictText() const;

  private:
    struct Row {
        Action action;
        Button* button = nullptr;
        TextLabel* keys = nullptr;
    };
    void changed();
    void stopWaiting();
    void showBindings();
    void showValues();
    void showCalibration();
    Slider* slider(const char* row);
    Toggle* toggle(const char* name);

    Slider *mouseSpeed_ = nullptr, *fieldOfView_ = nullptr, *brightness_ = nullptr, *stickSpeed_ = nullptr,
           *deadZone_ = nullptr;
    Toggle *invertMouse_ = nullptr, *invertPad_ = nullptr, *headBob_ = nullptr, *captions_ = nullptr,
           *fullscreen_ = nullptr, *vsync_ = nullptr;
    TextLabel *mouseValue_ = nullptr, *fovValue_ = nullptr, *conflicts_ = nullptr;
    Image* calibrationMark_ = nullptr;
    std::vector<Row> rows_;
    int waiting_ = -1;  // the row waiting for an input
    bool filling_ = false;  // the page is being set from the settings: no change to report
};

void registerOptionsPageTypes(Registry& r);

}  // namespace hm
