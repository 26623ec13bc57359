#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/input/InputMap.h"

namespace hm {

class Registry;
class TextLabel;

// Marks on-screen controls that only a touch screen needs (sticks, the run and jump buttons, the
// look area): they are drawn and hit only while touch is the input in use. What shows and hides
// them in the game goes on as before underneath.
class TouchOnly : public Component {};

// The device the player used last, for the whole interface: set once per frame from the input
// router, read by drawing and hit testing.
InputDevice deviceInUse();
void setDeviceInUse(InputDevice device);
inline bool touchInUse() { return deviceInUse() == InputDevice::Touch; }

// A control hidden because it is for touch only and touch is not in use (itself or a parent).
bool hiddenTouchControl(const Object& o);

// The key or button a prompt stands for, as the player reads it for the device in use ("E", "X",
// "Tab"), or "" when the label belongs to no button with a key (or touch is in use, or the action
// has nothing bound on the device). A prompt is the text of a button that a key stands in for
// (a ButtonShortcut), other than the back key, whose buttons say what they do.
std::string promptKey(const TextLabel& label, const InputBindings& bindings, InputDevice device);

void registerDeviceTypes(Registry& r);

}  // namespace hm
