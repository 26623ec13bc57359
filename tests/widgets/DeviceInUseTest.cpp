#include <gtest/gtest.h>

#include "platform/widgets/Button.h"
#include "platform/widgets/ButtonShortcut.h"
#include "platform/widgets/DeviceInUse.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/TouchControls.h"
#include "tests/widgets/WidgetFixture.h"

namespace hm {
namespace {

using test::place;
using test::UiScene;

struct DeviceScene : UiScene {
    Joystick* stick = nullptr;
    Button* jump = nullptr;
    TextLabel *take = nullptr, *back = nullptr, *plain = nullptr;
    DeviceScene() {
        build = [this](Scene&, Object& canvas) {
            // A touch-only stick, and a touch-only group holding a button.
            stick = place<Joystick>(canvas, "Stick", Vec2(-600, 0), Vec2(200, 200));
            stick->object().addComponent<TouchOnly>();
            Object* group = canvas.createChild("Group");
            group->addComponent<TouchOnly>();
            jump = place<Button>(*group, "Jump", Vec2(600, 0), Vec2(200, 200));
            // Prompts: a use button, a back button, and a button with no key.
            auto prompt = [&](const char* name, const char* key, Vec2 at) {
                Button* b = place<Button>(canvas, name, at, Vec2(200, 80));
                if (*key) b->object().addComponent<ButtonShortcut>()->key = key;
                TextLabel* l = place<TextLabel>(b->object(), "Label", Vec2(0), Vec2(200, 80));
                l->text = name;
                return l;
            };
            take = prompt("Take", "Use", Vec2(0, 300));
            back = prompt("Resume", "escape", Vec2(0, 150));
            plain = prompt("Plain", "", Vec2(0, -150));
        };
    }
    ~DeviceScene() { setDeviceInUse(InputDevice::Keyboard); }
};

TEST(DeviceInUse, TouchControlsAreHitAndShownOnlyInTouchUse) {
    DeviceScene ui;
    ASSERT_TRUE(ui.load());
    const Vec2 stickAt{360, 540}, jumpAt{1560, 540};
    for (InputDevice d : {InputDevice::Keyboard, InputDevice::Gamepad, InputDevice::Touch}) {
        setDeviceInUse(d);
        const bool touch = d == InputDevice::Touch;
        EXPECT_EQ(ui.input.hitTest(stickAt.x, stickAt.y) == ui.stick, touch);
        EXPECT_EQ(ui.input.handlerAt(jumpAt.x, jumpAt.y) == ui.jump, touch);
        EXPECT_EQ(hiddenTouchControl(ui.jump->object()), !touch);
        // Hidden from sight only: the objects stay active, so the game's own rules still apply.
        EXPECT_TRUE(ui.jump->isActiveAndEnabled());
    }
}

TEST(DeviceInUse, PromptsShowTheKeyOfTheDeviceInUse) {
    DeviceScene ui;
    ASSERT_TRUE(ui.load());
    InputBindings b;
    EXPECT_EQ(promptKey(*ui.take, b, InputDevice::Keyboard), "E");
    EXPECT_EQ(promptKey(*ui.take, b, InputDevice::Gamepad), "X");
    EXPECT_EQ(promptKey(*ui.take, b, InputDevice::Touch), "");
    // Back buttons say what they do; a button without a key has nothing to show.
    EXPECT_EQ(promptKey(*ui.back, b, InputDevice::Keyboard), "");
    EXPECT_EQ(promptKey(*ui.plain, b, InputDevice::Keyboard), "");
    // A rebinding shows at once; an action with nothing on the device shows nothing.
    b.rebind(Action::Use, "g");
    EXPECT_EQ(promptKey(*ui.take, b, InputDevice::Keyboard), "G");
    b.setInputs(Action::Use, {"g"});
    EXPECT_EQ(promptKey(*ui.take, b, InputDevice::Gamepad), "");
}

}  // namespace
}  // namespace hm
