// The level interface as the game builds it from content: windows over windows, the keys that
// stand in for its buttons, the start panel under the windows.
#include <gtest/gtest.h>

#include <memory>

#include "app/Game.h"
#include "content/ContentScenes.h"
#include "game/GameValues.h"
#include "level_ui/UIController.h"
#include "platform/audio/Captions.h"
#include "player/FirstPersonController.h"
#include "platform/ads/AdService.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/web/WebRequest.h"
#include "platform/widgets/ButtonShortcut.h"

namespace hm::test {
namespace {

// Runs the real levels from the content directory, with test doubles only for ads and the web.
// Each test loads a level by number, acts on it through key presses or direct calls to the
// UIController, and runs a frame where the interface has to catch up.
class LevelInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        setPreferences(nullptr);
        // The ad and web doubles go in before setUpGame and before any level is loaded, so
        // whatever asks for an ad or a page from here on reaches them.
        setAdService(std::make_unique<TestAdService>());
        WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
        std::string error;
        services = setUpGame(engine, defaultContentDirectory(), error);
        ASSERT_TRUE(services) << error;
        // These values belong to the process and outlive a test, so they are reset, and the random
        // numbers seeded alike, before each test; otherwise a result could depend on the order in
        // which the tests run.
        ProcessValues::global().resetAll();
        Random::global().seed(1);
    }
    void TearDown() override {
        services.reset();
        setAdService(nullptr);
        setLogToStderr(true);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Every load fetches ui
    // again, since the new scene has its own Canvas; a window pointer kept from the level before
    // must not be used after it. The frame at the end lets the interface start up before the test
    // looks at it.
    void load(const std::string& level) {
        ASSERT_TRUE(engine.loadSceneNow(level));
        ui = engine.scene()->find("Canvas")->getComponent<UIController>();
        ASSERT_NE(ui, nullptr);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(1.0 / 60);
    }
    // A key press as the window gives it: the virtual button, then the shortcuts, then a frame.
    void press(const char* button) {
        engine.input().setButton(button, true);
        applyButtonShortcuts(engine);
        frames(1);
        // Letting go is passed on like the press, with a frame of its own, so that the same button
        // can be pressed again by the next call and counts as a new press.
        engine.input().setButton(button, false);
        applyButtonShortcuts(engine);
        frames(1);
    }
    float timeScale() { return engine.clock().timeScale(); }

    Engine engine;
    std::unique_ptr<GameServices> services;
    UIController* ui = nullptr;
};

// Two windows are stacked, the pause window below and the tasks above. The first escape may take
// away only the upper one and must leave the time scale at 0; only the second, which closes the
// last window, brings it back to 1.
TEST_F(LevelInterfaceTest, EscapeClosesTheTopWindowFirstAndTheGameStaysPausedUnderThePauseWindow) {
    load("1");
    press("escape");
    ASSERT_TRUE(ui->optionsWindow->activeSelf());
    ASSERT_EQ(timeScale(), 0.0f);
    press("Tasks");
    ASSERT_TRUE(ui->tasksWindow->activeSelf());

    press("escape");
    EXPECT_FALSE(ui->tasksWindow->activeSelf());
    EXPECT_TRUE(ui->optionsWindow->activeSelf()) << "the pause window underneath stays";
    EXPECT_EQ(timeScale(), 0.0f) << "and so does the pause";

    press("escape");
    EXPECT_FALSE(ui->optionsWindow->activeSelf());
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(LevelInterfaceTest, TheStartPanelKeepsUnderEveryWindow) {
    load("1");
    ASSERT_TRUE(ui->startPanel->activeInHierarchy());
    // The windows are switched directly, not through their Open operations, so the panel has to
    // follow the state of the window itself. The whole loop takes 10 frames after the one in load,
    // under 0.2 seconds, so the panel's own time cannot run out in between.
    for (Object* window :
         {ui->optionsWindow, ui->tasksWindow, ui->helpWindow, ui->gameOverWindow, ui->winWindow}) {
        SCOPED_TRACE(window->name());
        window->setActive(true);
        frames(1);
        EXPECT_FALSE(ui->startPanel->activeInHierarchy());
        window->setActive(false);
        frames(1);
        EXPECT_TRUE(ui->startPanel->activeInHierarchy()) << "back while its time lasts";
    }
}

TEST_F(LevelInterfaceTest, CaptionsAreHeldUnderEveryWindowAndOnceTheLevelIsDecided) {
    load("1");
    CaptionFeed* feed = CaptionFeed::current();
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->held());
    press("escape");
    EXPECT_TRUE(feed->held()) << "they would cover the pause window's buttons";
    press("escape");
    EXPECT_FALSE(feed->held());
    // GameOver is called directly, so no enemy has to reach the player; the frame after it lets
    // the feed take up the new state.
    ui->playerController->GameOver();
    frames(1);
    EXPECT_TRUE(feed->held()) << "after a catch they only contradict it";
}

TEST_F(LevelInterfaceTest, LosingFocusInALevelOpensThePauseWindowAndTheGameWaitsForTheResume) {
    load("1");
    pauseLevelOnFocusLoss(engine);
    EXPECT_TRUE(ui->optionsWindow->activeSelf());
    EXPECT_EQ(timeScale(), 0.0f);
    // Frames go on while the time scale is 0, but each adds nothing to game time, so the two
    // readings can be compared for exact equality.
    const double before = engine.clock().gameTime();
    frames(30);  // focus back: nothing runs on its own
    EXPECT_EQ(engine.clock().gameTime(), before);
    EXPECT_TRUE(ui->optionsWindow->activeSelf());

    // A window already up (here the tasks) keeps the screen: no pause window over it.
    ui->CloseOptionsWindow();
    ui->OpenCurrentTasksWindow();
    pauseLevelOnFocusLoss(engine);
    EXPECT_FALSE(ui->optionsWindow->activeSelf());

    // Outside a level there is nothing to pause.
    engine.clock().setTimeScale(1);
    // The tasks window had stopped the clock, which is why the scale is set to 1 by hand first:
    // the last check then shows that the call in the menu changes nothing, and not what the level
    // left behind.
    ASSERT_TRUE(engine.loadSceneNow("MainMenu"));
    pauseLevelOnFocusLoss(engine);
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(LevelInterfaceTest, TheHelpKeyOpensAndClosesTheHelpInPlay) {
    load("1");
    press("Help");
    EXPECT_TRUE(ui->helpWindow->activeSelf());
    EXPECT_EQ(timeScale(), 0.0f);
    press("Help");
    EXPECT_FALSE(ui->helpWindow->activeSelf());
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(LevelInterfaceTest, TheHelpDescribesTheControlsInUse) {
    struct Case {
        bool keysAndMouse;
        int contrType;
        const char* text;
    };
    // With keys and mouse in use the stored control type makes no difference, so both of its
    // values lead to the same text; without them 0 gives "Text" and 1 gives "TextJoystick".
    for (Case c : {Case{false, 0, "Text"}, Case{false, 1, "TextJoystick"}, Case{true, 0, "TextKeys"},
                   Case{true, 1, "TextKeys"}}) {
        SCOPED_TRACE(c.text);
        KeysAndMouse = c.keysAndMouse;
        preferences().setInt("ContrType", c.contrType);
        load("3");
        ui->OpenHelpWindow();
        frames(1);
        for (const char* text : {"Text", "TextJoystick", "TextKeys"}) {
            Object* label = ui->helpWindow->findChild(text);
            ASSERT_NE(label, nullptr) << text;
            // All three labels are compared, so a second text showing beside the right one fails
            // as well as a missing one.
            EXPECT_EQ(label->activeInHierarchy(), std::string(text) == c.text) << text;
        }
    }
    // The flag is not part of the fixture, so it is put back by hand for whatever runs next.
    KeysAndMouse = false;
}

TEST_F(LevelInterfaceTest, TheLastHousesWinWindowSaysTheGameIsFinishedAndLeadsToTheMenu) {
    for (const char* level : {"14", "15"}) {
        SCOPED_TRACE(level);
        const bool last = std::string(level) == "15";
        load(level);
        // The window is shown without winning the level; its contents depend on which level is
        // loaded, and 14 is the last one that still has a next house.
        ui->winWindow->setActive(true);
        frames(1);
        Object* w = ui->winWindow;
        EXPECT_EQ(w->findChild("FinalTitle")->activeInHierarchy(), last);
        EXPECT_EQ(w->findChild("FinalText")->activeInHierarchy(), last);
        EXPECT_EQ(w->findChild("Title")->activeInHierarchy(), !last);
        EXPECT_EQ(w->findChild("Text")->activeInHierarchy(), !last);
        EXPECT_EQ(w->findChild("ExitButton")->activeInHierarchy(), !last) << "one way to the menu is enough";
        // Comparing the two states for inequality demands that exactly one of the restart buttons
        // shows, whichever it is.
        EXPECT_NE(w->findChild("RestartButton")->activeInHierarchy(),
                  w->findChild("FinalRestartButton")->activeInHierarchy());
        Object* next = w->findChild("ContinueButton");
        EXPECT_EQ(next->findChild("FinalLabel")->activeInHierarchy(), last);
        EXPECT_EQ(next->findChild("Label")->activeInHierarchy(), !last);
        ui->ContinueGame();
        frames(1);
        EXPECT_EQ(engine.activeSceneName(), last ? "MainMenu" : "Loading");
    }
}

}  // namespace
}  // namespace hm::test
