/*
 * Checks the links between keys and on-screen buttons in both directions: a key that clicks or
 * holds a button, and a button that holds a virtual key. An engine loads a small scene built by a
 * factory and is stepped by hand in frames of 1/60 second. Input is set first, then the shortcuts
 * are applied, then the frame runs.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ButtonShortcut.h"

using namespace hm;

namespace {
struct ShortcutTest : ::testing::Test {
    Engine engine;
    // These point into the loaded scene and are null until the factory has run inside
    // loadSceneNow().
    Button* pick = nullptr;
    Button* door = nullptr;
    Button* run = nullptr;
    int picks = 0, doors = 0;
    void SetUp() override {
        engine.setBuildList({"S"});
        engine.setSceneFactory([this](const std::string&, Scene& s, std::string&) {
            auto make = [&](const char* name, const char* key, bool hold, int priority) {
                Object* o = s.createObject(name);
                auto* b = o->addComponent<Button>();
                auto* sc = o->addComponent<ButtonShortcut>();
                sc->key = key;
                sc->hold = hold;
                sc->priority = priority;
                return b;
            };
            // Both answer to the same key, and the higher priority wins: 2 for Pick against 1 for
            // Door.
            pick = make("Pick", "Use", false, 2);
            door = make("Door", "Use", false, 1);
            run = make("Run", "Run", true, 0);
            return true;
        });
        engine.loadSceneNow("S");
        engine.runFrame(1.0 / 60);
        pick->clicked.addListener([this] { ++picks; });
        door->clicked.addListener([this] { ++doors; });
    }
    void key(const char* name, bool down) {
        engine.input().setButton(name, down);
        applyButtonShortcuts(engine);
        engine.runFrame(1.0 / 60);
    }
};
}  // namespace

TEST_F(ShortcutTest, AKeyClicksTheBestUsableButtonOnceAndSkipsHiddenOnes) {
    key("Use", true);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(doors, 0);
    applyButtonShortcuts(engine);  // still held: no second click
    engine.runFrame(1.0 / 60);
    EXPECT_EQ(picks, 1);
    key("Use", false);
    pick->object().setActive(false);
    // Pick is hidden now, so the same key falls through to Door.
    key("Use", true);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(doors, 1);
}

TEST_F(ShortcutTest, HoldShortcutsPressWhileTheKeyIsDownAndReleaseAfter) {
    key("Run", true);
    EXPECT_TRUE(run->held());
    key("Run", false);
    EXPECT_FALSE(run->held());
}

TEST(InputButtonTest, HoldsItsVirtualButtonWhilePressedAndLetsGoWhenHidden) {
    Engine engine;
    Button* jump = nullptr;
    engine.setBuildList({"S"});
    engine.setSceneFactory([&](const std::string&, Scene& s, std::string&) {
        Object* o = s.createObject("JumpButton");
        jump = o->addComponent<Button>();
        o->addComponent<InputButton>()->button = "Jump";
        return true;
    });
    engine.loadSceneNow("S");
    engine.runFrame(1.0 / 60);
    ASSERT_TRUE(jump->press());
    engine.runFrame(1.0 / 60);
    // Going down shows as buttonDown for one frame only; in the next frame just button remains
    // true.
    EXPECT_TRUE(engine.input().buttonDown("Jump"));
    engine.runFrame(1.0 / 60);
    EXPECT_TRUE(engine.input().button("Jump"));
    EXPECT_FALSE(engine.input().buttonDown("Jump"));
    // The press is never released by hand, so hiding has to let go of the key.
    jump->object().setActive(false);
    engine.runFrame(1.0 / 60);
    EXPECT_FALSE(engine.input().button("Jump"));
}
