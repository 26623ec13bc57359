/*
 * Turns input names such as "space" or "pad:a" into actions and passes these to the InputManager
 * as virtual buttons and two move axes. InputBindings keeps a list of input names per action, and
 * InputRouter keeps the inputs held down. A press or release enters through setInput(), which
 * updates that set; refresh() then works out the actions from it, write() passes on the buttons
 * that changed, and writeMoveAxes() joins the move actions with the stick.
 */
#include "platform/input/InputMap.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Input.h"

namespace hm {

namespace {

// Indexed by the Action value, so the rows must stay in the order of that enum. An empty second
// field means that write() sets no button: the four moves reach the game through the axes instead.
constexpr ActionInfo kActions[kActionCount] = {
    {"move_forward", "", ActionContext::Play, "action.move_forward"},
    {"move_back", "", ActionContext::Play, "action.move_back"},
    {"move_left", "", ActionContext::Play, "action.move_left"},
    {"move_right", "", ActionContext::Play, "action.move_right"},
    {"run", "Run", ActionContext::Play, "action.run"},
    {"jump", "Jump", ActionContext::Play, "action.jump"},
    {"use", "Use", ActionContext::Play, "action.use"},
    {"eat", "Eat", ActionContext::Play, "action.eat"},
    {"throw", "Throw", ActionContext::Play, "action.throw"},
    {"tasks", "Tasks", ActionContext::Play, "action.tasks"},
    {"help", "Help", ActionContext::Play, "action.help"},
    // The device back key of a phone is the virtual key "escape".
    {"back", "escape", ActionContext::Always, "action.back"},
    {"menu_up", "MenuUp", ActionContext::Menu, "action.menu_up"},
    {"menu_down", "MenuDown", ActionContext::Menu, "action.menu_down"},
    {"menu_left", "MenuLeft", ActionContext::Menu, "action.menu_left"},
    {"menu_right", "MenuRight", ActionContext::Menu, "action.menu_right"},
    {"confirm", "Confirm", ActionContext::Menu, "action.confirm"},
    {"fullscreen", "Fullscreen", ActionContext::Always, "action.fullscreen"},
    {"debug_overlay", "DebugOverlay", ActionContext::Always, "action.debug_overlay"},
};

struct NamedInput {
    const char* name;
    const char* label;
};

// Keys beyond the letters and digits, which are their own names and labels.
constexpr NamedInput kNamedKeys[] = {
    {"up", "Up"},          {"down", "Down"},         {"left", "Left"},        {"right", "Right"},
    {"return", "Return"},  {"escape", "Esc"},        {"tab", "Tab"},          {"space", "Space"},
    {"backspace", "Backspace"}, {"lshift", "Shift"}, {"rshift", "Right Shift"}, {"lctrl", "Ctrl"},
    {"rctrl", "Right Ctrl"}, {"lalt", "Alt"},        {"ralt", "Alt Gr"},      {"capslock", "Caps Lock"},
    {"insert", "Insert"},  {"delete", "Delete"},     {"home", "Home"},        {"end", "End"},
    {"pageup", "Page Up"}, {"pagedown", "Page Down"}, {"minus", "-"},         {"equals", "="},
    {"leftbracket", "["},  {"rightbracket", "]"},    {"semicolon", ";"},      {"apostrophe", "'"},
    {"comma", ","},        {"period", "."},          {"slash", "/"},          {"backslash", "\\"},
    {"grave", "`"},
    {"mouse:left", "Left mouse"}, {"mouse:right", "Right mouse"}, {"mouse:middle", "Middle mouse"},
    {"pad:a", "A"},        {"pad:b", "B"},           {"pad:x", "X"},          {"pad:y", "Y"},
    {"pad:back", "Back"},  {"pad:start", "Start"},   {"pad:guide", "Guide"},
    {"pad:up", "D-pad up"}, {"pad:down", "D-pad down"}, {"pad:left", "D-pad left"}, {"pad:right", "D-pad right"},
    {"pad:lb", "LB"},      {"pad:rb", "RB"},         {"pad:lt", "LT"},        {"pad:rt", "RT"},
    {"pad:ls", "L3"},      {"pad:rs", "R3"},
};

// Null for letters, digits and function keys, which are not in the table.
const NamedInput* findNamed(std::string_view name) {
    for (const NamedInput& n : kNamedKeys)
        if (name == n.name) return &n;
    return nullptr;
}

// Lower case only: "e" is a name, "E" is not.
bool isSingleKey(std::string_view name) {
    return name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'));
}

// "f1" to "f12".
bool isFunctionKey(std::string_view name) {
    // The length limit guarantees that name[1] exists and keeps the number to two digits.
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return false;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // "f12" gives 1 * 10 + 2 = 12 and passes; "f13" is out of range, and "f01" is refused for its
    // leading zero, so a key has one spelling.
    return name[1] != '0' && n >= 1 && n <= 12;
}

// Play and Menu do not meet, so one input may serve both: "space" is Jump in one and Confirm in
// the other.
bool contextsMeet(ActionContext a, ActionContext b) {
    return a == b || a == ActionContext::Always || b == ActionContext::Always;
}

}  // namespace

const ActionInfo& actionInfo(Action a) { return kActions[size_t(a)]; }

// Leaves out untouched when the name is unknown.
bool actionByName(std::string_view name, Action& out) {
    for (size_t i = 0; i < kActionCount; ++i)
        if (name == kActions[i].name) return out = Action(i), true;
    return false;
}

bool isInputName(std::string_view name) { return isSingleKey(name) || isFunctionKey(name) || findNamed(name); }

// Goes by the prefix alone, so mouse buttons count as Keyboard.
InputDevice deviceOf(std::string_view input) {
    return input.starts_with("pad:") ? InputDevice::Gamepad : InputDevice::Keyboard;
}

// Names outside the table are put in capitals, "f3" becoming "F3". The cast is needed because
// toupper is undefined for negative char values.
std::string inputLabel(std::string_view input) {
    if (const NamedInput* n = findNamed(input)) return n->label;
    std::string label(input);
    for (char& c : label) c = char(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

// Built once, on the first call. It must list the same names that isInputName() accepts, so a new
// kind of key has to be added to both.
const std::vector<std::string>& allInputNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (char c = 'a'; c <= 'z'; ++c) v.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) v.emplace_back(1, c);
        for (int f = 1; f <= 12; ++f) v.push_back("f" + std::to_string(f));
        for (const NamedInput& n : kNamedKeys) v.emplace_back(n.name);
        return v;
    }();
    return names;
}

// The order within a list matters: primaryInput() returns the first input of a device, and
// rebind() replaces that one. Keyboard and mouse inputs stand before the pad's.
void InputBindings::resetToDefaults() {
    auto set = [this](Action a, std::vector<std::string> inputs) { inputs_[size_t(a)] = std::move(inputs); };
    set(Action::MoveForward, {"w", "up"});
    set(Action::MoveBack, {"s", "down"});
    set(Action::MoveLeft, {"a", "left"});
    set(Action::MoveRight, {"d", "right"});
    set(Action::Run, {"lshift", "rshift", "pad:lb"});
    set(Action::Jump, {"space", "pad:a"});
    set(Action::Use, {"e", "pad:x"});
    set(Action::Eat, {"f", "pad:y"});
    set(Action::Throw, {"mouse:right", "pad:rt"});
    set(Action::Tasks, {"tab", "pad:back"});
    // Start opens the help in play and confirms in a window (the help's own back button among them).
    set(Action::Help, {"f1", "pad:start"});
    set(Action::Back, {"escape", "pad:b"});
    set(Action::MenuUp, {"up", "w", "pad:up"});
    set(Action::MenuDown, {"down", "s", "pad:down"});
    set(Action::MenuLeft, {"left", "a", "pad:left"});
    set(Action::MenuRight, {"right", "d", "pad:right"});
    set(Action::Confirm, {"return", "space", "pad:a", "pad:start"});
    set(Action::Fullscreen, {"f11"});
    set(Action::DebugOverlay, {"f3"});
}

// A separate table from the one inputBindings() hands out, so changes made there do not reach it.
const InputBindings& InputBindings::defaults() {
    static const InputBindings table;
    return table;
}

// Stores what is usable even when it returns false: {"e", "e", "zz"} leaves {"e"} and gives false,
// as 1 of 3 was kept. An empty list unbinds the action and counts as success.
bool InputBindings::setInputs(Action a, const std::vector<std::string>& inputs) {
    std::vector<std::string> kept;
    for (const std::string& i : inputs)
        if (isInputName(i) && std::find(kept.begin(), kept.end(), i) == kept.end()) kept.push_back(i);
    bool all = kept.size() == inputs.size();
    inputs_[size_t(a)] = std::move(kept);
    return all;
}

// Replaces only the device's first input, so Run's {"lshift", "rshift", "pad:lb"} with "c" becomes
// {"c", "rshift", "pad:lb"}. Other actions that use the input keep it; conflicts() reports those
// whose contexts meet.
bool InputBindings::rebind(Action a, const std::string& input) {
    if (!isInputName(input)) return false;
    auto& list = inputs_[size_t(a)];
    auto already = std::find(list.begin(), list.end(), input);
    // Taken out first so that it cannot appear twice: Run rebound to "rshift" ends as {"rshift",
    // "pad:lb"}. The search for the device's first input has to follow, since erasing invalidates
    // iterators.
    if (already != list.end()) list.erase(already);
    InputDevice device = deviceOf(input);
    auto first = std::find_if(list.begin(), list.end(), [&](const std::string& i) { return deviceOf(i) == device; });
    if (first != list.end()) *first = input;
    else list.insert(std::find_if(list.begin(), list.end(),
                                  [&](const std::string& i) { return deviceOf(i) > device; }),
                     input);
    return true;
}

// One input can work several actions: by default "w" gives MoveForward and MenuUp, in the order of
// the enum.
std::vector<Action> InputBindings::actionsOf(std::string_view input) const {
    std::vector<Action> out;
    for (size_t i = 0; i < kActionCount; ++i)
        if (std::find(inputs_[i].begin(), inputs_[i].end(), input) != inputs_[i].end()) out.push_back(Action(i));
    return out;
}

// An empty string means the action has no input on that device, as with Fullscreen on a gamepad by
// default.
std::string InputBindings::primaryInput(Action a, InputDevice device) const {
    for (const std::string& i : inputs_[size_t(a)])
        if (deviceOf(i) == device) return i;
    return "";
}

// The second action starts after the first, so a pair is reported once per shared input, lower
// Action value first. Three meeting actions on one input give three entries.
std::vector<BindingConflict> InputBindings::conflicts() const {
    std::vector<BindingConflict> out;
    for (size_t a = 0; a < kActionCount; ++a)
        for (const std::string& input : inputs_[a])
            for (size_t b = a + 1; b < kActionCount; ++b) {
                if (!contextsMeet(kActions[a].context, kActions[b].context)) continue;
                if (std::find(inputs_[b].begin(), inputs_[b].end(), input) != inputs_[b].end())
                    out.push_back({input, Action(a), Action(b)});
            }
    return out;
}

InputBindings& inputBindings() {
    static InputBindings table;
    return table;
}

InputRouter::InputRouter(InputManager& input, const InputBindings* bindings) : input_(input), bindings_(bindings) {}

// Without a table of its own the router reads the shared one. It is looked up anew at each use,
// but a changed binding affects held actions only at the next refresh().
const InputBindings& InputRouter::bindings() const { return bindings_ ? *bindings_ : inputBindings(); }

// False means an unknown name and nothing else. Repeats and releases also update the last device
// used.
bool InputRouter::setInput(std::string_view input, bool down) {
    if (!isInputName(input)) return false;
    lastDevice_ = deviceOf(input);
    // A captured press is not added to the held inputs, so it starts no action and its later
    // release has no effect. An input that was already down is not captured by a repeated press.
    if (down && capture_ && !inputHeld(input)) {
        auto taken = std::move(capture_);
        // Emptied before the call, so a capture that the callback sets up is not wiped afterwards.
        capture_ = nullptr;
        taken(std::string(input));
        return true;
    }
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.input == input; });
    // A repeated press or a release of something not held changes nothing; a held input keeps the
    // menu state noted at its first press.
    if (down == (it != held_.end())) return true;
    if (down) held_.push_back({std::string(input), menuActive_});
    else held_.erase(it);
    refresh();
    return true;
}

// Points into held_, so the result is good only until that list changes.
const InputRouter::Held* InputRouter::findHeld(std::string_view input) const {
    for (const Held& h : held_)
        if (h.input == input) return &h;
    return nullptr;
}

bool InputRouter::inputHeld(std::string_view input) const { return findHeld(input) != nullptr; }

bool InputRouter::actionHeld(Action a) const { return actionHeld_[size_t(a)]; }

// The stick affects no action, so the axes are written without a full refresh().
void InputRouter::setMoveStick(Vec2 stick) {
    if (stick.x == stick_.x && stick.y == stick_.y) return;
    stick_ = stick;
    writeMoveAxes();
}

void InputRouter::releaseAll() {
    held_.clear();
    stick_ = Vec2(0);
    refresh();
}

// The stick belongs to the gamepad and is centred with it; releasing the keyboard leaves it as it
// is.
void InputRouter::releaseDevice(InputDevice device) {
    std::erase_if(held_, [&](const Held& h) { return deviceOf(h.input) == device; });
    if (device == InputDevice::Gamepad) stick_ = Vec2(0);
    refresh();
}

// Actions are recomputed from all held inputs, so letting go of "w" while "up" is down keeps
// MoveForward held.
void InputRouter::refresh() {
    const InputBindings& table = bindings();
    // The tasks and help keys open and close their windows, so the windows answer to them too,
    // unless the input also works the menus (a gamepad's Start confirms there).
    auto worksMenus = [&](const std::string& input) {
        for (Action m : table.actionsOf(input))
            if (kActions[size_t(m)].context == ActionContext::Menu) return true;
        return false;
    };
    for (size_t a = 0; a < kActionCount; ++a) {
        const bool play = kActions[a].context == ActionContext::Play;
        const bool windowKey = Action(a) == Action::Tasks || Action(a) == Action::Help;
        bool held = false;
        // An input pressed in a menu does not work play actions until it is pressed again, even
        // after the menu closes: the "space" that confirms does not also jump. "tab" still works
        // Tasks there because no menu action uses it, while "pad:start" does not work Help because
        // Confirm has it.
        for (const std::string& i : table.inputsFor(Action(a)))
            if (const Held* h = findHeld(i); h && !(play && h->inMenu && !(windowKey && !worksMenus(i)))) held = true;
        write(Action(a), held);
    }
    // Comes last because the axes are computed from the action states just written.
    writeMoveAxes();
}

// Passes on changes only, so a button is set once when its action starts and once when it ends.
void InputRouter::write(Action a, bool held) {
    if (actionHeld_[size_t(a)] == held) return;
    actionHeld_[size_t(a)] = held;
    const char* name = kActions[size_t(a)].virtualInput;
    if (*name) input_.setButton(name, held);
}

// Keys and the stick together; written only when they change, so a touch stick keeps its say.
void InputRouter::writeMoveAxes() {
    auto held = [this](Action a) { return actionHeld_[size_t(a)] ? 1.0f : 0.0f; };
    // Opposite keys cancel out to 0. A key and the stick add up within the limits: right plus a
    // stick at 0.5 is 1.5, cut to 1, and right plus -0.4 is 0.6.
    Vec2 axes{std::clamp(held(Action::MoveRight) - held(Action::MoveLeft) + stick_.x, -1.0f, 1.0f),
              std::clamp(held(Action::MoveForward) - held(Action::MoveBack) + stick_.y, -1.0f, 1.0f)};
    if (axes.x == axes_.x && axes.y == axes_.y) return;
    axes_ = axes;
    input_.setAxis("Horizontal", axes.x);
    input_.setAxis("Vertical", axes.y);
}

}  // namespace hm
