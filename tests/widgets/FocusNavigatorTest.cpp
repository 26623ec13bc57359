#include <gtest/gtest.h>

#include "platform/widgets/Button.h"
#include "platform/widgets/ButtonShortcut.h"
#include "platform/widgets/FocusNavigator.h"
#include "WidgetFixture.h"

using namespace hm;
using namespace hm::test;

namespace {

// A menu page of three buttons in a column (Play, Rate, Quit, 200 units apart) and a button that
// Escape clicks, which opens nothing. Canvas units are screen pixels here (1920 x 1080).
struct FocusTest : ::testing::Test {
    UiScene ui;
    FocusNavigator focus{ui.engine};
    Button* play = nullptr;
    Button* rate = nullptr;
    Button* quit = nullptr;
    int rated = 0;

    void SetUp() override {
        registerFocusTypes(Registry::global());
        registerShortcutTypes(Registry::global());
        ui.build = [this](Scene&, Object& canvas) {
            play = place<Button>(canvas, "Play", Vec2(0, 200), Vec2(400, 100));
            rate = place<Button>(canvas, "Rate", Vec2(0, 0), Vec2(400, 100));
            quit = place<Button>(canvas, "Quit", Vec2(0, -200), Vec2(400, 100));
            rate->clicked.addListener([this] { ++rated; });
        };
        ASSERT_TRUE(ui.load());
        ui.frame();
    }
    void press(const char* input) {
        ui.engine.inputRouter().setInput(input, true);
        applyButtonShortcuts(ui.engine);
        ui.frame();
        ui.engine.inputRouter().setInput(input, false);
        ui.frame();
    }
    InteractiveWidget* focused() const { return InteractiveWidget::keyboardFocus(); }
};

// Screen pixels of the Rate button's centre (y down), and a point inside it 20 px away.
constexpr float kRateX = 960, kRateY = 540;

TEST_F(FocusTest, AResting_OrPlacedPointerDoesNotTakeTheFocusButAMoveDoes) {
    ASSERT_EQ(focused(), play);
    // The pointer shows up over Rate (released by play, or resting there as the page came up) and
    // twitches a pixel: Return still means Play.
    ui.input.cancelAllPointers();
    ui.input.pointerMove(0, kRateX, kRateY);
    ui.frame();
    ui.input.pointerMove(0, kRateX + 2, kRateY);
    ui.frame();
    EXPECT_EQ(focused(), play);
    press("return");
    EXPECT_EQ(rated, 0);
    // Moved onto it on purpose: it takes the focus.
    ui.input.pointerMove(0, kRateX + 20, kRateY);
    ui.frame();
    EXPECT_EQ(focused(), rate);
}

TEST_F(FocusTest, APointerRestingOverAControlInANewSceneLeavesTheFirstControlFocused) {
    ui.input.pointerMove(0, kRateX, kRateY);
    ui.frame();
    ASSERT_TRUE(ui.load());  // the same page again, under a pointer that stays put
    ui.frame();
    ui.input.pointerMove(0, kRateX, kRateY);
    ui.frame();
    EXPECT_EQ(focused(), play);
}

TEST_F(FocusTest, APressInANewScenesFirstFrameIsNotForIt) {
    ASSERT_TRUE(ui.load());
    ui.engine.inputRouter().setInput("down", true);
    ui.frame();  // the new scene's first frame
    ui.engine.inputRouter().setInput("down", false);
    ui.frame();
    EXPECT_EQ(focused(), play);
    press("down");
    EXPECT_EQ(focused(), rate);
}

TEST_F(FocusTest, MovesStopAtTheEndsAndAHeldKeyStepsOnce) {
    press("up");
    EXPECT_EQ(focused(), play);
    press("down");
    press("down");
    press("down");
    EXPECT_EQ(focused(), quit);
    // Held down: one step, however long.
    ui.engine.inputRouter().setInput("up", true);
    for (int i = 0; i < 10; ++i) ui.frame();
    ui.engine.inputRouter().setInput("up", false);
    ui.frame();
    EXPECT_EQ(focused(), rate);
}

TEST_F(FocusTest, APressTakenByAButtonsKeyDoesNotAlsoActOnTheFocus) {
    // The back key stands in for a button and shares its input with confirm (a gamepad's Start
    // does both): one press, one action.
    Button* back = place<Button>(*ui.canvas, "Back", Vec2(0), Vec2(0));  // no size: only its key reaches it
    back->object().addComponent<ButtonShortcut>()->key = "Confirm";
    press("down");
    ASSERT_EQ(focused(), rate);
    press("return");
    EXPECT_EQ(rated, 0);
}

}  // namespace
