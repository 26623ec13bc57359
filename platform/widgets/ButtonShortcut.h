#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace hm {

class Engine;
class Registry;

// Lets a key stand in for an on-screen button on desktops: the key clicks it, or, for a hold
// button, presses it while the key is down. Several buttons may share a key (one "use" key for
// every offer); the key then goes to the first usable one in scene order.
class ButtonShortcut : public Component {
public:
    std::string key;     // the virtual button name the keyboard maps to, e.g. "Use", "Eat", "Run"
    bool hold = false;   // press on key down, release on key up, instead of a click
    int priority = 0;    // higher wins when several usable buttons share the key
};

// The other way round: an on-screen button that holds a virtual input button (e.g. "Jump")
// down while it is pressed, for touch screens that have no keys.
class InputButton : public Component {
public:
    std::string button;  // the virtual input button it holds, e.g. "Jump"
    void onStart() override;
    void onDisabled() override;

private:
    bool holding_ = false;
};

// Applies this frame's shortcut key edges of the engine's input to the scene's buttons.
// Call once per frame after input events and before the frame runs.
void applyButtonShortcuts(Engine& engine);

void registerShortcutTypes(Registry& r);

}  // namespace hm
