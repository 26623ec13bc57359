#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

class InputManager;

// What a player can ask for, whatever the device. Each action writes one virtual input of the
// engine (the move actions together write the axes "Horizontal" and "Vertical").
enum class Action : uint8_t {
    MoveForward,
    MoveBack,
    MoveLeft,
    MoveRight,
    Run,
    Jump,
    Use,
    Eat,
    Throw,
    Tasks,
    Help,
    Back,
    MenuUp,
    MenuDown,
    MenuLeft,
    MenuRight,
    Confirm,
    Fullscreen,
    DebugOverlay,
    Count
};
constexpr size_t kActionCount = size_t(Action::Count);

// Where an input comes from. The keyboard and the mouse count as one (they are used together).
enum class InputDevice : uint8_t { Keyboard, Gamepad, Touch };

// When an action is listened to: inputs may be shared between actions that are never listened to
// at the same time (W moves in play and moves the focus up in a menu), never within one.
enum class ActionContext : uint8_t { Play, Menu, Always };

struct ActionInfo {
    const char* name;           // settings file name: "use", "menu_up"
    const char* virtualInput;   // the engine's virtual button ("" for the move axes and window keys)
    ActionContext context;
    const char* textKey;        // localisation key of the action's name on the options page
};
const ActionInfo& actionInfo(Action a);
// The action named so in settings; false when there is none.
bool actionByName(std::string_view name, Action& out);

// Input names, the same for the window and for scenario scripts: keys ("w", "lshift", "return",
// "f1"), mouse buttons ("mouse:left", "mouse:right", "mouse:middle") and gamepad buttons
// ("pad:a", "pad:start", "pad:lb", "pad:rt", ...).
bool isInputName(std::string_view name);
InputDevice deviceOf(std::string_view input);  // pad: names are the gamepad, the rest the keyboard
// What the player reads for an input in a prompt or on the options page: "E", "Tab", "Space",
// "Right mouse", "A", "Start", "LB".
std::string inputLabel(std::string_view input);
// Every known input name, in a stable order (for tests and for listing).
const std::vector<std::string>& allInputNames();

// Two actions that are listened to at the same time and share an input.
struct BindingConflict {
    std::string input;
    Action first, second;
    bool operator==(const BindingConflict&) const = default;
};

// The table of which inputs drive which actions. Each action has an ordered list of inputs per
// device; the first of a device is the one shown in prompts and the one a rebinding replaces.
class InputBindings {
  public:
    InputBindings() { resetToDefaults(); }

    void resetToDefaults();
    static const InputBindings& defaults();

    const std::vector<std::string>& inputsFor(Action a) const { return inputs_[size_t(a)]; }
    // Replaces the action's whole list; unknown names are dropped. False if any was dropped.
    bool setInputs(Action a, const std::vector<std::string>& inputs);
    // Makes the input the action's first one for its device, replacing the one that was first
    // (the others stay). False for an unknown input name. Conflicts that result are kept and
    // reported by conflicts(), so the player sees them and decides.
    bool rebind(Action a, const std::string& input);
    // The actions this input drives, in action order.
    std::vector<Action> actionsOf(std::string_view input) const;
    // The first input of this device for the action, "" when it has none.
    std::string primaryInput(Action a, InputDevice device) const;
    std::vector<BindingConflict> conflicts() const;
    bool operator==(const InputBindings&) const = default;

  private:
    std::array<std::vector<std::string>, kActionCount> inputs_;
};

// The process-wide table the window, the scenario runner and the options page share.
InputBindings& inputBindings();

// Turns device inputs into the engine's virtual inputs through the binding table: a virtual
// button is held while any input bound to its action is held; the move keys and the analog stick
// add up into the move axes. It also remembers the device last used, for prompts and for whether
// the on-screen touch controls are drawn.
class InputRouter {
  public:
    explicit InputRouter(InputManager& input, const InputBindings* bindings = nullptr);

    // False when the name is no known input (nothing changes then).
    bool setInput(std::string_view input, bool down);
    bool inputHeld(std::string_view input) const;
    bool actionHeld(Action a) const;
    // The left stick, -1..1 each way (right and up positive), added to the move keys.
    void setMoveStick(Vec2 stick);
    // Lets go of every input (focus lost, a gamepad pulled out).
    void releaseAll();
    void releaseDevice(InputDevice device);
    // After the binding table changed: virtual inputs follow what is held now.
    void refresh();

    InputDevice lastDevice() const { return lastDevice_; }
    void setLastDevice(InputDevice d) { lastDevice_ = d; }
    // While a menu or window has the keys, an input pressed then drives no play action until it
    // is let go (Space or A confirming Resume does not also jump once play goes on).
    void setMenuActive(bool on) { menuActive_ = on; }
    bool menuActive() const { return menuActive_; }
    // The next input pressed goes to `taken` instead of driving anything (binding an action to it).
    void captureNext(std::function<void(const std::string& input)> taken) { capture_ = std::move(taken); }
    void cancelCapture() { capture_ = nullptr; }
    bool capturing() const { return bool(capture_); }
    // Where the mouse pointer is over the window (screen pixels), as the pointer code last saw it;
    // unknown while the mouse looks around in play and after a scene change, until it reports again.
    void setMousePosition(Vec2 p) { mouse_ = p, mouseKnown_ = true; }
    void forgetMousePosition() { mouseKnown_ = false; }
    bool mousePosition(Vec2& out) const { return mouseKnown_ ? (out = mouse_, true) : false; }

  private:
    void write(Action a, bool held);
    void writeMoveAxes();
    const InputBindings& bindings() const;

    InputManager& input_;
    const InputBindings* bindings_;
    struct Held {
        std::string input;
        bool inMenu;  // pressed while a menu had the keys
    };
    const Held* findHeld(std::string_view input) const;
    std::vector<Held> held_;  // inputs now down
    std::array<bool, kActionCount> actionHeld_{};
    Vec2 stick_{0};
    Vec2 axes_{0};
    InputDevice lastDevice_ = InputDevice::Keyboard;
    bool menuActive_ = false;
    Vec2 mouse_{0};
    bool mouseKnown_ = false;
    std::function<void(const std::string&)> capture_;
};

}  // namespace hm
