/*
 * Checks the table that binds named inputs to actions, and the router that turns those inputs into
 * the buttons and axes of InputManager. The binding tests change a table and read it back. The
 * router tests feed it presses and stick positions; it holds a pointer to the fixture's table, so
 * a rebind there reaches it. Held buttons and axes can be read straight after an input, while the
 * pressed and released edges are read after a whole frame.
 */
#include <gtest/gtest.h>

#include "platform/core/Input.h"
#include "platform/input/InputMap.h"

namespace hm {
namespace {

TEST(InputBindings, DefaultsHaveNoConflictsAndEveryActionAKey) {
    InputBindings b;
    EXPECT_TRUE(b.conflicts().empty());
    for (size_t a = 0; a < kActionCount; ++a)
        EXPECT_NE(b.primaryInput(Action(a), InputDevice::Keyboard), "") << actionInfo(Action(a)).name;
    // Keys shared between play and menus are no conflict: they are never listened to together.
    EXPECT_EQ(b.actionsOf("w"), (std::vector<Action>{Action::MoveForward, Action::MenuUp}));
}

TEST(InputBindings, RebindReplacesTheFirstOfItsDeviceOnly) {
    InputBindings b;
    // The list starts as w, then up; only w, the first key, gives way.
    ASSERT_TRUE(b.rebind(Action::MoveForward, "i"));
    EXPECT_EQ(b.inputsFor(Action::MoveForward), (std::vector<std::string>{"i", "up"}));
    // The pad input is replaced and e stays, because it belongs to the other device.
    ASSERT_TRUE(b.rebind(Action::Use, "pad:rb"));
    EXPECT_EQ(b.inputsFor(Action::Use), (std::vector<std::string>{"e", "pad:rb"}));
    // An action without a pad input gets one, after its keys.
    ASSERT_TRUE(b.rebind(Action::Help, "pad:y"));
    EXPECT_EQ(b.inputsFor(Action::Help), (std::vector<std::string>{"f1", "pad:y"}));
    // Binding an input the action already has moves it to the front instead of doubling it.
    ASSERT_TRUE(b.rebind(Action::MoveForward, "up"));
    // The list was i, up. Here up takes the place of i and its old second entry goes, which leaves
    // one input instead of two.
    EXPECT_EQ(b.inputsFor(Action::MoveForward), (std::vector<std::string>{"up"}));
    // An unknown name is refused and the bindings stay as they were.
    EXPECT_FALSE(b.rebind(Action::Use, "no-such-key"));
    EXPECT_EQ(b.inputsFor(Action::Use), (std::vector<std::string>{"e", "pad:rb"}));
}

// The order within a reported pair does not tell which action was rebound: Back is the one rebound
// in the second case, yet it is listed after Use.
TEST(InputBindings, ConflictsOnlyBetweenActionsHeardTogether) {
    struct Case {
        Action action;
        const char* input;
        std::vector<BindingConflict> conflicts;
    };
    const Case cases[] = {
        {Action::Use, "f", {{"f", Action::Use, Action::Eat}}},
        // Back is heard everywhere, so it meets play and menu actions alike.
        {Action::Back, "e", {{"e", Action::Use, Action::Back}}},
        {Action::Confirm, "tab", {}},  // a menu key and a play key
        {Action::Fullscreen, "return", {{"return", Action::Confirm, Action::Fullscreen}}},
        {Action::Help, "return", {}},  // help is a play action: Start opens it in play, confirms in a window
    };
    for (const Case& c : cases) {
        // A new table for each case, so a conflict can come only from that case's own rebind.
        InputBindings b;
        ASSERT_TRUE(b.rebind(c.action, c.input));
        EXPECT_EQ(b.conflicts(), c.conflicts) << c.input;
        b.resetToDefaults();
        EXPECT_EQ(b, InputBindings::defaults());
    }
}

TEST(InputBindings, SetInputsDropsUnknownNamesAndDoubles) {
    InputBindings b;
    // False reports that something was dropped, not that the call had no effect: the valid names
    // are still set, in the order given.
    EXPECT_FALSE(b.setInputs(Action::Jump, {"space", "bogus", "space", "pad:a"}));
    EXPECT_EQ(b.inputsFor(Action::Jump), (std::vector<std::string>{"space", "pad:a"}));
    Action a;
    EXPECT_TRUE(actionByName("menu_up", a));
    EXPECT_EQ(a, Action::MenuUp);
    // Action names are a separate set from the button names that InputManager takes, where "Jump"
    // is one.
    EXPECT_FALSE(actionByName("Jump", a));
}

TEST(InputNames, KnownNamesAndLabels) {
    for (const char* n : {"w", "0", "f1", "f12", "lshift", "return", "escape", "tab", "space", "mouse:right",
                          "pad:a", "pad:start", "pad:rt"})
        EXPECT_TRUE(isInputName(n)) << n;
    // Names must match exactly: an upper-case letter or a trailing space is enough to be refused.
    for (const char* n : {"", "W", "f0", "f13", "pad:z", "Jump", "escape "}) EXPECT_FALSE(isInputName(n)) << n;
    EXPECT_EQ(inputLabel("e"), "E");
    EXPECT_EQ(inputLabel("tab"), "Tab");
    EXPECT_EQ(inputLabel("f1"), "F1");
    EXPECT_EQ(inputLabel("pad:x"), "X");
    EXPECT_EQ(deviceOf("pad:x"), InputDevice::Gamepad);
    // Mouse buttons count with the keyboard, so releasing the gamepad does not concern them.
    EXPECT_EQ(deviceOf("mouse:right"), InputDevice::Keyboard);
}

class RouterTest : public testing::Test {
  protected:
    // A whole frame; events set before it belong to it, as in the engine.
    void frame() {
        input.beginFrame(++n);
        input.endFrame();
    }
    InputManager input;
    InputBindings bindings;
    // Declared after input and bindings because it is built from both, and members are constructed
    // in order of declaration.
    InputRouter router{input, &bindings};
    // SetUp spends frame 1, so the first call of frame() is number 2.
    uint64_t n = 1;
    void SetUp() override {
        input.beginFrame(n);
        input.endFrame();
    }
};

TEST_F(RouterTest, ButtonHeldWhileAnyBoundInputIsHeld) {
    router.setInput("lshift", true);
    router.setInput("pad:lb", true);
    frame();
    EXPECT_TRUE(input.buttonDown("Run"));
    // Letting go of one of two held inputs must not release the button; pad:lb still holds Run
    // until the last release below.
    router.setInput("lshift", false);
    frame();
    EXPECT_TRUE(input.button("Run"));
    router.setInput("pad:lb", false);
    frame();
    EXPECT_TRUE(input.buttonUp("Run"));
    EXPECT_EQ(router.lastDevice(), InputDevice::Gamepad);
    EXPECT_FALSE(router.setInput("nothing", true));
}

TEST_F(RouterTest, MoveKeysAndStickAddUpClamped) {
    router.setInput("w", true);
    router.setInput("d", true);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 1);
    router.setInput("a", true);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0);
    // Keys and stick are added for each axis: sideways 1 - 1 + 0.5 = 0.5, and forward 1 - 0.25 =
    // 0.75.
    router.setMoveStick({0.5f, -0.25f});
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.75f);
    router.releaseAll();
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0);
}

TEST_F(RouterTest, RebindingWhileHeldFollowsTheNewTable) {
    router.setInput("e", true);
    EXPECT_TRUE(input.button("Use"));
    bindings.rebind(Action::Use, "g");
    // No input event follows the rebind, so refresh is what applies the new table to the keys
    // already held.
    router.refresh();
    EXPECT_FALSE(input.button("Use"));  // e no longer drives it
    router.setInput("g", true);
    EXPECT_TRUE(input.button("Use"));
}

// Jump is held by space and pad:a, Use by pad:x alone. Releasing the gamepad therefore ends Use
// but not Jump, and it also centres the stick, which held Vertical at 1.
TEST_F(RouterTest, PulledOutGamepadLetsGoOfItsButtonsOnly) {
    router.setInput("space", true);
    router.setInput("pad:a", true);
    router.setInput("pad:x", true);
    router.setMoveStick({0, 1});
    router.releaseDevice(InputDevice::Gamepad);
    EXPECT_TRUE(input.button("Jump"));  // space still holds it
    EXPECT_FALSE(input.button("Use"));
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0);
}

TEST_F(RouterTest, AnInputPressedInAMenuDrivesNoPlayActionUntilLetGo) {
    router.setMenuActive(true);
    router.setInput("space", true);
    EXPECT_TRUE(input.button("Confirm"));
    router.setMenuActive(false);  // the window closed while it was held
    router.refresh();
    EXPECT_FALSE(input.button("Jump"));
    // The release ends the hold that began in the menu, so the next press counts as one made in
    // play. Until then space, which is Confirm in a menu, must not turn into a Jump.
    router.setInput("space", false);
    router.setInput("space", true);
    EXPECT_TRUE(input.button("Jump"));
}

}  // namespace
}  // namespace hm
