/*
 * Keeps the input device in use as one global value and derives from it which touch controls are
 * hidden and which key a prompt shows.
 */
#include "platform/widgets/DeviceInUse.h"

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/widgets/ButtonShortcut.h"
#include "platform/widgets/TextLabel.h"

namespace hm {

namespace {
// Holds until the first setDeviceInUse() call.
InputDevice g_deviceInUse = InputDevice::Keyboard;
}

InputDevice deviceInUse() { return g_deviceInUse; }
void setDeviceInUse(InputDevice device) { g_deviceInUse = device; }

bool hiddenTouchControl(const Object& o) {
    if (touchInUse()) return false;
    for (const Object* p = &o; p; p = p->parent())
        if (p->getComponent<TouchOnly>()) return true;
    return false;
}

std::string promptKey(const TextLabel& label, const InputBindings& bindings, InputDevice device) {
    if (device == InputDevice::Touch) return "";
    // Only the label's direct parent counts as its button; a shortcut further up is not found.
    const Object* button = label.object().parent();
    const ButtonShortcut* shortcut = button ? button->getComponent<ButtonShortcut>() : nullptr;
    if (!shortcut || shortcut->key.empty()) return "";
    // The first action whose virtual input equals the shortcut's key decides the result, even when
    // that is empty; a key matching no action gives "".
    for (size_t a = 0; a < kActionCount; ++a) {
        const ActionInfo& info = actionInfo(Action(a));
        if (shortcut->key != info.virtualInput) continue;
        if (Action(a) == Action::Back) return "";
        std::string input = bindings.primaryInput(Action(a), device);
        return input.empty() ? "" : inputLabel(input);
    }
    return "";
}

void registerDeviceTypes(Registry& r) { r.add<TouchOnly>("TouchOnly"); }

}  // namespace hm
