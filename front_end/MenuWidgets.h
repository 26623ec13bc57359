#pragma once
#include <cstddef>

namespace hm {

class Button;
class Object;

// Small steps the menu, the loading screen and the control scheme share. Each does nothing when
// what it is given is missing, so a scene without an element loses only that element.
void setShown(Object* object, bool shown);
void setInteractable(Button* button, bool interactable);
// The object of a button's child at this place, or null.
Object* childOf(Button* button, size_t index);

// The control-scheme buttons, from the stored "ContrType" (0 swipe, 1 joystick).
// Marks: the second child of each button; the chosen scheme's mark shows, any other value hides both.
void showControlMarks(Button* swipeButton, Button* joystickButton, int contrType);
// The chosen scheme's button cannot be pressed, the other can; any other value changes nothing.
// False for that other value.
bool setControlButtons(Button* swipeButton, Button* joystickButton, int contrType);

}  // namespace hm
