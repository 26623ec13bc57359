/*
 * Switches parts of the level interface: one component does it once at start, by the number in the
 * scene's name, the other again on every update, by the process-wide control values.
 */
#include "level_ui/InterfaceVariants.h"

#include <charconv>
#include <string>

#include "game/GameValues.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hm {

namespace {
// The level number in the active scene's name; 0 for any scene that is not a level.
int activeLevel(Engine& engine) {
    const std::string& name = engine.activeSceneName();
    int n = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The whole name must be a number: "12" gives 12, "12b" gives 0.
    return ec == std::errc() && end == name.data() + name.size() ? n : 0;
}
void setShown(Object* o, bool shown) {
    // Called every frame through apply(), so setActive runs only on a change.
    if (o && o->activeSelf() != shown) o->setActive(shown);
}
}  // namespace

void LevelVariant::onStart() {
    if (activeLevel(engine()) != level) return;
    for (Object* o : shown) setShown(o, true);
    for (Object* o : hidden) setShown(o, false);
}

void ControlsVariant::onEnabled() {
    apply();
}

void ControlsVariant::onUpdate() {
    apply();
}

void ControlsVariant::apply() {
    Object* inForce = KeysAndMouse ? keysAndMouse : CurrentControlType == 1 ? joystick : swipe;
    for (Object* o : {swipe, joystick, keysAndMouse}) setShown(o, o == inForce);
}

}  // namespace hm
