/*
 * Keeps three things in step with the stored control scheme: the button marks, CurrentControlType
 * and the visible control set. A choice is written to the store first, because ChangeContr and the
 * routine it starts read the scheme from there and take no argument. Marks and value follow at
 * once, while the visible controls follow through switchControls.
 */
#include "front_end/ControlTypeScript.h"

#include "front_end/MenuWidgets.h"
#include "game/SettingsKeys.h"
#include "platform/prefs/Preferences.h"
#include "platform/widgets/Button.h"

namespace hm {

namespace {
int storedScheme() {
    return preferences().getInt(SettingsKeys::kContrType);
}
}  // namespace

void ControlTypeScript::onStart() {
    if (joystickButton) joystickButton->clicked.addListener([this] { ChooseJoystContr(); });
    if (swipeButton) swipeButton->clicked.addListener([this] { ChooseSwContr(); });
    SetActiveContrTypeSign();
    ChangeContr();
}

void ControlTypeScript::ChooseSwContr() {
    preferences().setInt(SettingsKeys::kContrType, 0);
    ChangeContr();
    CurrentControlType = 0;
}

void ControlTypeScript::ChooseJoystContr() {
    preferences().setInt(SettingsKeys::kContrType, 1);
    ChangeContr();
    CurrentControlType = 1;
}

void ControlTypeScript::ChangeContr() {
    const int scheme = storedScheme();
    if (setControlButtons(swipeButton, joystickButton, scheme)) {
        SetActiveContrTypeSign();
        CurrentControlType = scheme;
    }
    // Every call starts one more; the store is read again at the end of each, so the last to end
    // shows the latest choice.
    startRoutine(switchControls());
}

void ControlTypeScript::SetActiveContrTypeSign() {
    showControlMarks(swipeButton, joystickButton, storedScheme());
}

// One pass takes 2.2 s: both sets are hidden at 1.1 s and one is shown at 2.2 s. The scheme is
// read after the second wait, so a choice made during either wait still counts. A stored value
// other than 0 or 1 leaves both sets hidden.
Routine ControlTypeScript::switchControls() {
    co_await WaitSeconds{kSwitchStep};
    setShown(swipeControls, false);
    setShown(joystickControls, false);
    co_await WaitSeconds{kSwitchStep};
    const int scheme = storedScheme();
    if (scheme == 0) {
        setShown(swipeControls, true);
        setShown(joystickControls, false);
    } else if (scheme == 1) {
        setShown(swipeControls, false);
        setShown(joystickControls, true);
    }
}

}  // namespace hm
