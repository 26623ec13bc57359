#include <gtest/gtest.h>

#include "level_ui/BackKey.h"
#include "platform/core/BackKey.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// "Logo" holds the exit, "MainMenu" the quit, "1" both a quit and a second quit with a scene to go to.
class BackKeyTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        scenes["Logo"] = [](Scene& s) { s.createObject("Back")->addComponent<SceneExit>(); };
        scenes["MainMenu"] = [](Scene& s) { s.createObject("Back")->addComponent<MenuButton>(); };
        scenes["1"] = [this](Scene& s) {
            menuButton = s.createObject("Back")->addComponent<MenuButton>();
            menuButton->sceneName = "7";
            s.createObject("AlsoBack")->addComponent<MenuButton>()->sceneName = "Nowhere";
        };
    }
    void backKey(bool down) { engine.input().setButton("escape", down); }
    MenuButton* menuButton = nullptr;
};

TEST_F(BackKeyTest, TheExitLoadsItsSceneOnAPressAndIsRefusedWithoutOne) {
    ASSERT_TRUE(load("Logo"));
    frames(2);
    backKey(true);
    frames(1);
    // The build has no "SchoolSceneMenu": the load is refused and the scene stays.
    EXPECT_EQ(scene(), "Logo");
    EXPECT_EQ(built.count("SchoolSceneMenu"), 0u);
    backKey(false);
    frames(1);

    setBuildList({"Logo", "MainMenu", "SchoolSceneMenu", "1"});
    backKey(true);
    frames(1);
    EXPECT_EQ(scene(), "SchoolSceneMenu");
}

TEST_F(BackKeyTest, AKeyHeldSinceBeforeTheSceneDoesNotCountForTheExit) {
    setBuildList({"Logo", "MainMenu", "SchoolSceneMenu", "1"});
    backKey(true);
    frames(1);
    ASSERT_TRUE(load("Logo"));
    frames(5);
    EXPECT_EQ(scene(), "Logo");
    EXPECT_FALSE(engine.quitRequested());
}

TEST_F(BackKeyTest, TheQuitActsInEveryFrameTheKeyIsHeldEvenTheFirst) {
    setBuildList({"Logo", "MainMenu", "SchoolSceneMenu", "1"});
    scenes["SchoolSceneMenu"] = scenes["MainMenu"];
    ASSERT_TRUE(load("Logo"));
    frames(1);
    backKey(true);
    frames(1);  // the exit loads the next scene, which holds a quit
    EXPECT_EQ(scene(), "SchoolSceneMenu");
    EXPECT_FALSE(engine.quitRequested());
    engine.runFrame(kFrame);  // its first frame, the key still down
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(BackKeyTest, SeveralQuitsInASceneEndItOnceAndTheButtonLoadsItsScene) {
    ASSERT_TRUE(load("1"));
    frames(3);
    EXPECT_FALSE(engine.quitRequested());
    menuButton->ButtonClick();
    frames(1);
    EXPECT_EQ(scene(), "7");

    ASSERT_TRUE(load("1"));
    engine.scene()->find("AlsoBack")->getComponent<MenuButton>()->ButtonClick();
    frames(1);
    EXPECT_EQ(scene(), "1");  // no such scene: refused

    backKey(true);
    engine.runFrame(kFrame);
    if (kBackKeyAsksBeforeQuitting) {
        // On a desktop the held back key skips to the first quit's scene instead of quitting.
        EXPECT_FALSE(engine.quitRequested());
        EXPECT_EQ(scene(), "7");
    } else {
        EXPECT_TRUE(engine.quitRequested());
    }
}

TEST_F(BackKeyTest, OnADesktopTheQuitWithoutASceneStillQuits) {
    ASSERT_TRUE(load("MainMenu"));
    backKey(true);
    engine.runFrame(kFrame);
    EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace hm::test
