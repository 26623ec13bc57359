#include <gtest/gtest.h>

#include "front_end/ControlTypeScript.h"
#include "front_end/MainMenuScript.h"
#include "game/SettingsKeys.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// A level's canvas with the control buttons (second child: the mark) and both control sets.
class ControlSchemeTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        scenes["7"] = [this](Scene& s) {
            Object* canvas = s.createObject("Canvas");
            control = canvas->addComponent<ControlTypeScript>();
            control->swipeButton = makeButton(s, "SwipeButton", canvas, {"Label", "Mark"});
            control->joystickButton = makeButton(s, "JoystickButton", canvas, {"Label", "Mark"});
            control->swipeControls = s.createObject("SwipeControls", canvas);
            control->joystickControls = s.createObject("JoystickControls", canvas);
            control->joystickControls->setActive(false);  // as the level's scene has them
        };
        scenes["MainMenu"] = [this](Scene& s) {
            menu = s.createObject("Menu")->addComponent<MainMenuScript>();
            menu->swipeButton = makeButton(s, "Swipe", nullptr, {"Label", "Mark"});
            menu->joystickButton = makeButton(s, "Joystick", nullptr, {"Label", "Mark"});
        };
    }
    // Which sets show: "swipe", "joystick", "both" or "none".
    std::string visibleSet() const {
        bool a = shown(control->swipeControls), b = shown(control->joystickControls);
        return a && b ? "both" : a ? "swipe" : b ? "joystick" : "none";
    }
    std::string chosenMark(Button* swipe, Button* joystick) const {
        bool a = shownChild(swipe, 1), b = shownChild(joystick, 1);
        return a && b ? "both" : a ? "swipe" : b ? "joystick" : "none";
    }

    ControlTypeScript* control = nullptr;
    MainMenuScript* menu = nullptr;
};

TEST_F(ControlSchemeTest, ALevelStartsWithSwipeControlsWhenNothingIsStored) {
    CurrentControlType = 1;  // left over from an earlier level
    ASSERT_TRUE(load("7"));
    frames(1);
    EXPECT_EQ(CurrentControlType, 0);
    EXPECT_EQ(chosenMark(control->swipeButton, control->joystickButton), "swipe");
    EXPECT_FALSE(control->swipeButton->interactable);
    EXPECT_TRUE(control->joystickButton->interactable);
    // As the scene has them for 1.1 s, then both hidden for 1.1 s, then the chosen set.
    seconds(1.0);
    EXPECT_EQ(visibleSet(), "swipe");
    seconds(0.2);
    EXPECT_EQ(visibleSet(), "none");
    seconds(1.1);
    EXPECT_EQ(visibleSet(), "swipe");
}

TEST_F(ControlSchemeTest, PressingTheOtherButtonSwitchesAtOnceAndTheSetLater) {
    ASSERT_TRUE(load("7"));
    seconds(3);
    ASSERT_TRUE(control->joystickButton->click());  // the start step made this its listener
    EXPECT_EQ(preferences().getInt(SettingsKeys::kContrType), 1);
    EXPECT_EQ(CurrentControlType, 1);
    EXPECT_EQ(chosenMark(control->swipeButton, control->joystickButton), "joystick");
    EXPECT_FALSE(control->joystickButton->click());  // the chosen one cannot be pressed
    EXPECT_EQ(visibleSet(), "swipe");
    seconds(1.2);
    EXPECT_EQ(visibleSet(), "none");
    // Stopped game time holds the switch.
    engine.clock().setTimeScale(0);
    seconds(5);
    EXPECT_EQ(visibleSet(), "none");
    engine.clock().setTimeScale(1);
    seconds(1.1);
    EXPECT_EQ(visibleSet(), "joystick");
}

TEST_F(ControlSchemeTest, QuickPressesEndWithTheLastChoice) {
    ASSERT_TRUE(load("7"));
    seconds(3);
    control->joystickButton->click();
    seconds(0.5);
    control->swipeButton->click();
    seconds(0.3);
    control->joystickButton->click();
    EXPECT_EQ(CurrentControlType, 1);
    seconds(2.3);  // the last routine's end: every earlier one read the store afresh too
    EXPECT_EQ(visibleSet(), "joystick");
    seconds(3);
    EXPECT_EQ(visibleSet(), "joystick");
}

TEST_F(ControlSchemeTest, AStoredValueOfNeitherSchemeEndsWithBothSetsHidden) {
    preferences().setInt(SettingsKeys::kContrType, 3);
    CurrentControlType = 1;
    ASSERT_TRUE(load("7"));
    seconds(3);
    EXPECT_EQ(visibleSet(), "none");
    EXPECT_EQ(chosenMark(control->swipeButton, control->joystickButton), "none");
    EXPECT_EQ(CurrentControlType, 1);  // unchanged
}

TEST_F(ControlSchemeTest, AChoiceInALevelIsWhatTheMenuShowsAndTheReverse) {
    ASSERT_TRUE(load("7"));
    frames(1);
    control->joystickButton->click();
    ASSERT_TRUE(load("MainMenu"));
    EXPECT_EQ(chosenMark(menu->swipeButton, menu->joystickButton), "joystick");
    EXPECT_TRUE(menu->swipeButton->interactable);
    EXPECT_FALSE(menu->joystickButton->interactable);
    menu->ChooseSwContr();
    ASSERT_TRUE(load("7"));
    frames(1);
    EXPECT_EQ(CurrentControlType, 0);
    EXPECT_EQ(chosenMark(control->swipeButton, control->joystickButton), "swipe");
}

}  // namespace
}  // namespace hm::test
