#pragma once

namespace hm {

class Registry;

// Registers the widget and touch-control component types with their scene-data fields and
// operations: Canvas, Widget, Image, TextLabel, Button, Toggle, Slider, Joystick, SwipeArea.
void registerWidgetTypes(Registry& registry);

}  // namespace hm
