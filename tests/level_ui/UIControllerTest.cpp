/*
 * Checks the level UI's own logic without the game's content: what the start shows and hides, how
 * windows stop and release game time, when ads are asked for, and where the continue, restart and
 * exit operations lead. Each level is a scene put together in code, with a plain object for every
 * element that UIController refers to. The tests call its operations directly and read the results
 * from the clock, the preferences, the scene names and the recorded ad and web requests. Scene
 * changes take effect only in the next frame, so a frame is run before the scene name is checked.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ads/ADSControl.h"
#include "front_end/ControlTypeScript.h"
#include "game/SettingsKeys.h"
#include "level_ui/UIController.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "player/FirstPersonController.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// A level reduced to its interface: the player with its controller, and "Canvas" with the level
// UI, the control scheme and an object for every element the record names.
class UIControllerTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        physics = std::make_unique<PhysicsWorld>(engine);
        // The three levels are the same scene under different names: a first, a middle and the
        // last house. Building is put off until a load, so ui points to the UI of the latest scene
        // only.
        for (const char* level : {"1", "7", "15"}) scenes[level] = [this](Scene& s) { build(s); };
        preferences().setInt(SettingsKeys::kFirstTimeInGame, 1);
        preferences().setFloat(SettingsKeys::kSensitivity, 4.9f);
        preferences().setFloat(SettingsKeys::kVolume, 1);
        preferences().setFloat(SettingsKeys::kMusicVolume, 1);
    }
    void TearDown() override {
        // The physics world was made with the engine and is let go before the base fixture takes
        // its own parts down.
        physics.reset();
        FrontEndTest::TearDown();
    }

    void build(Scene& s) {
        Object* player = s.createObject("Player");
        player->setTag("Player");
        player->addComponent<AudioSource>();
        player->addComponent<FirstPersonController>();

        Object* templates = s.createObject("LevelTemplates");
        // The template sits under an inactive parent, so it takes no part in the level itself;
        // only the copy made at the spawn point does.
        templates->setActive(false);
        s.createObject("Arrival", templates);
        Object* spawn = s.createObject("SpawnPoint");
        spawn->setPosition({3, 0, -2});
        spawn->setLocalEulerDegrees({0, 90, 0});

        Object* canvas = s.createObject("Canvas");
        ui = canvas->addComponent<UIController>();
        canvas->addComponent<ControlTypeScript>();
        auto slider = [&](const char* name) { return s.createObject(name, canvas)->addComponent<Slider>(); };
        auto object = [&](const char* name) { return s.createObject(name, canvas); };
        ui->sensitivitySlider = slider("Sensitivity");
        ui->volumeSlider = slider("Volume");
        ui->musicVolumeSlider = slider("Music");
        ui->staminaSlider = slider("Stamina");
        ui->staminaBar = object("StaminaBar");
        ui->throwPowerSlider = slider("ThrowPower");
        // The element is set while the scene is still being built, as are all the others below, so
        // they are in place before the first frame, when the UI starts and uses them.
        ui->spawnTemplate = s.findPath("LevelTemplates/Arrival");
        ui->spawnPoint = spawn;
        ui->optionsWindow = object("OptionsWindow");
        ui->tasksWindow = object("TasksWindow");
        ui->helpWindow = object("HelpWindow");
        ui->startPanel = object("StartPanel");
        ui->playControl1 = object("Control1");
        ui->playControl2 = object("Control2");
        ui->playControl3 = object("Control3");
        ui->gameOverWindow = object("GameOverWindow");
        ui->winWindow = object("WinWindow");
        ui->itemNotice = object("ItemNotice");
        ui->donutButton = object("DonutButton");
        ui->keyNotice = object("KeyNotice");
        ui->lockButton = object("LockButton");
        ui->hideButton = object("HideButton");
        ui->unhideButton = object("UnhideButton");
        ui->doorButton = object("DoorButton");
        // These two have to be buttons and not plain objects, as the UI's fields for them hold a
        // component; the tests reach the object through it.
        ui->pickButton = makeButton(s, "PickButton", canvas);
        ui->dropButton = makeButton(s, "DropButton", canvas);
        ui->activateButton = object("ActivateButton");
        ui->deactivateButton = object("DeactivateButton");
        ui->playControl4 = object("Control4");
        ui->playControl5 = object("Control5");
        ui->playControl6 = object("Control6");
        ui->playControl7 = object("Control7");
        ui->donutCountText = object("DonutCount")->addComponent<TextLabel>();
        // A value other than 0, so that the reset at the start can be seen.
        ui->donutCountText->text = "9";
    }
    // Leaves out inactive objects, and with them the template of the same name, so the result is
    // the number of copies.
    int arrivals() const { return int(engine.scene()->findAll("Arrival", false).size()); }
    // Runs this much game time; the time of each interstitial asked for, from the start of the run.
    std::vector<double> interstitialTimes(double forSeconds) {
        // Watches the count of interstitials frame by frame and notes the game time whenever it
        // has changed. Requests made before the call are not counted, because the count is read
        // first, and two in one frame would give a single entry.
        std::vector<double> times;
        const double start = engine.clock().gameTime();
        int seen = interstitials();
        // Half a frame is added before the cut to a whole number, since the division can come out
        // just under the frame count meant and would then lose a frame.
        for (int i = 0; i < int(forSeconds / kFrame + 0.5); ++i) {
            frames(1);
            if (interstitials() != seen) {
                seen = interstitials();
                times.push_back(engine.clock().gameTime() - start);
            }
        }
        return times;
    }

    std::unique_ptr<PhysicsWorld> physics;
    UIController* ui = nullptr;
};

// Covers both steps of the start: the arrival copy exists as soon as the load returns, while the
// windows, the context buttons and the donut count are set only by the first frame.
TEST_F(UIControllerTest, TheStartHidesTheContextAndTheWindowsAndCountsNoDonuts) {
    ASSERT_TRUE(load("7"));
    EXPECT_EQ(arrivals(), 1);  // copied when the UI was created, before the first frame
    Object* copy = engine.scene()->find("Arrival");
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->position().x, 3, 1e-5);
    EXPECT_NEAR(copy->position().z, -2, 1e-5);
    EXPECT_NEAR(copy->eulerDegrees().y, 90, 1e-3);
    frames(1);

    EXPECT_EQ(ui->playerController, engine.scene()->find("Player")->getComponent<FirstPersonController>());
    EXPECT_EQ(ui->controlTypeScript, ui->object().getComponent<ControlTypeScript>());
    for (Object* o :
         {ui->optionsWindow, ui->tasksWindow, ui->helpWindow, ui->unhideButton, ui->hideButton,
          ui->donutButton, ui->gameOverWindow, ui->winWindow, ui->doorButton, ui->itemNotice, ui->keyNotice,
          ui->lockButton, &ui->pickButton->object(), ui->activateButton, ui->deactivateButton})
        EXPECT_FALSE(shown(o)) << o->name();
    for (Object* o : {ui->playControl1, ui->playControl2, ui->playControl3, ui->playControl4,
                      ui->playControl5, ui->playControl6, ui->playControl7, ui->startPanel})
        EXPECT_TRUE(shown(o)) << o->name();
    EXPECT_EQ(ui->donutCountText->text, "0");

    // The pointer is kept in a local so that the same object can be asked about after its time is
    // up. The two waits bracket 6 seconds of game time: still there at about 5.9, gone at about
    // 6.1.
    Object* panel = ui->startPanel;
    seconds(5.9);
    EXPECT_FALSE(panel->removed());
    seconds(0.2);
    EXPECT_TRUE(panel->removed());
}

TEST_F(UIControllerTest, EachWindowStopsGameTimeAndClosingOneAsksForAnInterstitial) {
    using Op = void (UIController::*)();
    // Pointers to members let one loop run the same steps over the three windows; they are applied
    // to ui only after each load, as every load makes a new UI.
    struct Case {
        Op open, close;
        Object* UIController::*window;
    };
    const Case cases[] = {
        {&UIController::OpenOptionsWindow, &UIController::CloseOptionsWindow, &UIController::optionsWindow},
        {&UIController::OpenHelpWindow, &UIController::CloseHelpWindow, &UIController::helpWindow},
        {&UIController::OpenCurrentTasksWindow, &UIController::CloseTasks, &UIController::tasksWindow},
    };
    adsReady();
    for (bool adsOff : {false, true}) {
        for (const Case& c : cases) {
            ASSERT_TRUE(load("7"));
            frames(1);
            AdsOff = adsOff;  // after the start's own check has had its say
            // Forgets whatever was asked for during the load and the first frame, so the counts
            // below belong to the window alone: none on opening and one on closing, or none at all
            // with AdsOff.
            ads->clearCalls();
            std::invoke(c.open, *ui);
            EXPECT_TRUE(shown(ui->*c.window));
            EXPECT_EQ(engine.clock().timeScale(), 0.0f);
            EXPECT_EQ(interstitials(), 0);
            const double before = engine.clock().gameTime();
            frames(30);
            EXPECT_EQ(engine.clock().gameTime(), before);
            std::invoke(c.close, *ui);
            EXPECT_FALSE(shown(ui->*c.window));
            EXPECT_EQ(engine.clock().timeScale(), 1.0f);
            EXPECT_EQ(interstitials(), adsOff ? 0 : 1) << (ui->*c.window)->name() << " AdsOff " << adsOff;
        }
    }
}

TEST_F(UIControllerTest, TheOptionsWindowSavesTheSlidersAndRefreshesTheControlScheme) {
    ASSERT_TRUE(load("7"));
    frames(1);
    // The sliders are moved without any save, so the stored values checked below can only have
    // been written by opening the window. The music slider is moved later, to show that closing
    // saves too.
    ui->sensitivitySlider->setValue(12);
    ui->volumeSlider->setValue(0.3f);
    preferences().setInt(SettingsKeys::kContrType, 1);  // as if chosen elsewhere since the start
    ui->OpenOptionsWindow();
    EXPECT_FLOAT_EQ(preferences().getFloat(SettingsKeys::kSensitivity), 12);
    EXPECT_FLOAT_EQ(preferences().getFloat(SettingsKeys::kVolume), 0.3f);
    EXPECT_EQ(CurrentControlType, 1);
    ui->musicVolumeSlider->setValue(0.2f);
    ui->CloseOptionsWindow();
    EXPECT_FLOAT_EQ(preferences().getFloat(SettingsKeys::kMusicVolume), 0.2f);
}

// Closing a window may let time run only if no other is open. Here the help closes over the
// options, so the scale stays 0 until the options close as well.
TEST_F(UIControllerTest, ClosingOneWindowOverAnotherLeavesTheGamePaused) {
    ASSERT_TRUE(load("7"));
    frames(1);
    ui->OpenOptionsWindow();
    ui->OpenHelpWindow();
    ui->CloseHelpWindow();
    EXPECT_EQ(engine.clock().timeScale(), 0.0f);
    EXPECT_TRUE(shown(ui->optionsWindow));
    EXPECT_FALSE(shown(ui->helpWindow));
    ui->CloseOptionsWindow();
    EXPECT_EQ(engine.clock().timeScale(), 1.0f);
}

TEST_F(UIControllerTest, TheTimerAsksAt120SecondsAndEvery300AfterInGameTime) {
    adsReady();
    AdsOff = false;
    web->setResponse(ADSControl::StatusPageUrl, 200, "on");
    ASSERT_TRUE(load("7"));
    // The run lasts 721 seconds: 120, then 120 + 300 = 420, then 720 fall within it, and the next
    // at 1020 does not. Two frames of tolerance cover the start and the frame in which a call
    // falls due.
    std::vector<double> times = interstitialTimes(12 * 60 + 1);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 120, 2 * kFrame);
    EXPECT_NEAR(times[1], 420, 2 * kFrame);
    EXPECT_NEAR(times[2], 720, 2 * kFrame);

    // Time with a window open does not count (and closing it asks for one of its own).
    ASSERT_TRUE(load("7"));
    // Of the 120 seconds 100 are used up before the help opens, and the 60 under the window do not
    // count, so the timer has 20 left. The interstitial from closing the help comes before
    // interstitialTimes starts to watch and is not in its list.
    seconds(100);
    ui->OpenHelpWindow();
    seconds(60);
    ui->CloseHelpWindow();
    times = interstitialTimes(30);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 20, 2 * kFrame);

    // With AdsOff the timer runs on and asks for nothing.
    ASSERT_TRUE(load("7"));
    frames(2);
    AdsOff = true;
    // 430 seconds reach past both 120 and 420, so two calls of the timer fall due without a
    // request, and the call must still be scheduled for the next one.
    EXPECT_TRUE(interstitialTimes(430).empty());
    EXPECT_TRUE(ui->isCallScheduled("Show"));
}

TEST_F(UIControllerTest, ContinueGoesToTheNextHouseOrBackToTheMenuAfterTheLast) {
    struct Case {
        const char* level;
        const char* next;
        int selected;
    };
    const Case cases[] = {{"7", "Loading", 8}, {"1", "Loading", 2}, {"15", "MainMenu", 3}};
    adsReady();
    for (const Case& c : cases) {
        // A number that none of the next houses has, so it shows whether Continue wrote the
        // selection: 7 gives 8 and 1 gives 2, while 15 has no next house and leaves the 3 alone.
        SelectedLevel = 3;
        ASSERT_TRUE(load(c.level));
        frames(1);
        // Continue is pressed from a stopped game, so it has to set the time scale back itself, at
        // once and not with the next scene.
        engine.clock().setTimeScale(0);
        ads->clearCalls();
        ui->ContinueGame();
        EXPECT_EQ(engine.clock().timeScale(), 1.0f);
        EXPECT_EQ(ads->shownPlacements(), std::vector<std::string>{"rewardedVideo"});
        EXPECT_EQ(SelectedLevel, c.selected) << c.level;
        frames(1);
        EXPECT_EQ(scene(), c.next) << c.level;
    }
}

TEST_F(UIControllerTest, WithAdsOffOnlyContinueAsksAndFallsBackToAnInterstitial) {
    ASSERT_TRUE(load("7"));
    frames(1);
    AdsOff = true;
    // The interstitial is ready and the rewarded video is not, so an operation that ignored AdsOff
    // would leave a trace in the list of shown ads.
    adsReady(true, false);
    ui->CloseOptionsWindow();
    ui->CloseHelpWindow();
    ui->CloseTasks();
    ui->Show();
    // Restart and exit ask for a scene change, but no frame is run in this test, so the level and
    // its ui stay in place for the calls that follow.
    ui->RestartGame();
    ui->ExitToMenu();
    EXPECT_TRUE(ads->shownPlacements().empty());
    ui->ContinueGame();
    EXPECT_EQ(ads->shownPlacements(), std::vector<std::string>{""});  // no video ready: the interstitial
    ads->setReady("rewardedVideo", true);
    ui->ContinueGame();
    EXPECT_EQ(ads->shownPlacements().back(), "rewardedVideo");
    // Its result is ignored: nothing waits for it.
    EXPECT_TRUE(ads->finishShown(AdResult::Skipped));
}

TEST_F(UIControllerTest, RestartLoadsTheLevelFreshWithANewRemoteCheck) {
    web->setResponse(ADSControl::StatusPageUrl, 200, "on");
    ASSERT_TRUE(load("7"));
    frames(2);
    EXPECT_EQ(web->requestedUrls().size(), 1u);
    auto* player = engine.scene()->find("Player")->getComponent<FirstPersonController>();
    // Marks the old player, so that a level which was kept instead of built again would show the
    // loot after the restart.
    player->m_HasLoot = true;
    engine.clock().setTimeScale(0);
    ui->RestartGame();
    EXPECT_EQ(engine.clock().timeScale(), 1.0f);
    frames(1);
    EXPECT_EQ(scene(), "7");
    EXPECT_EQ(built["7"], 2);
    // The first frame after the restart only brings in the new scene; this one lets it start,
    // which is when the second request for the status page goes out.
    frames(1);
    EXPECT_FALSE(engine.scene()->find("Player")->getComponent<FirstPersonController>()->m_HasLoot);
    EXPECT_EQ(web->requestedUrls().size(), 2u);
    EXPECT_EQ(web->requestedUrls().back(), ADSControl::StatusPageUrl);
}

// The page is read once at a level's start. The change to "on" is therefore not noticed during 5
// more seconds of play, and AdsOff turns false only after the restart has brought a new check.
TEST_F(UIControllerTest, ThePageChangingDuringALevelCountsFromTheNextLevelStart) {
    web->setResponse(ADSControl::StatusPageUrl, 200, "off");
    ASSERT_TRUE(load("7"));
    frames(2);
    EXPECT_TRUE(AdsOff);
    web->setResponse(ADSControl::StatusPageUrl, 200, "on");
    seconds(5);
    EXPECT_TRUE(AdsOff);
    ui->RestartGame();
    frames(3);
    EXPECT_FALSE(AdsOff);
}

TEST_F(UIControllerTest, ExitAndTheStorePage) {
    ASSERT_TRUE(load("7"));
    frames(1);
    // Opened first so that the game is stopped, which lets the check after ExitToMenu show that
    // leaving sets time running again even before the menu is loaded.
    ui->OpenOptionsWindow();
    ui->RateAppLink();
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_NE(opener->opened()[0].find("/store/apps/details?id="), std::string::npos);
    ui->ExitToMenu();
    EXPECT_EQ(engine.clock().timeScale(), 1.0f);
    frames(1);
    EXPECT_EQ(scene(), "MainMenu");
}

}  // namespace
}  // namespace hm::test
