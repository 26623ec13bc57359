/*
 * Drives the menu controller over a scene built in code and checks what it shows, stores and
 * plays. SetUp only registers the scene's builder; loading the scene runs it and fills menu and
 * music, so a test must load before it touches either. Tests of start-up behaviour seed the
 * preferences before the load, because the controller reads them as the scene comes up. After that
 * the tests call the controller's methods directly, as the buttons would, and run frames where a
 * result comes from the per-frame update or from a scene change.
 */
#include <gtest/gtest.h>

#include "front_end/MainMenuScript.h"
#include "game/SettingsKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// The menu scene as the game lays it out, reduced to what the menu controller touches: 15 level
// buttons (first child: the unlocked look), 10 language buttons (first child: the mark), the two
// control buttons (second child: the mark), the music slider and toggle, the two panels.
class MainMenuTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        scenes["MainMenu"] = [this](Scene& s) {
            Object* menuObject = s.createObject("Menu");
            // The source sits on the controller's own object and is not handed over here; the
            // first-run test expects the controller to have found it by itself.
            music = menuObject->addComponent<AudioSource>();
            menu = menuObject->addComponent<MainMenuScript>();
            Object* general = s.createObject("GeneralMenu");
            Object* options = s.createObject("OptionsWindow");
            menu->generalMenu = general;
            menu->optionsWindow = options;
            // Level n lands at index n - 1, which is why availableLevels adds one to the index.
            for (int n = 1; n <= 15; ++n)
                menu->levelButtons.push_back(makeButton(s, "Level" + std::to_string(n), general, {"Open"}));
            for (int i = 0; i < 10; ++i)
                menu->languageButtons.push_back(
                    makeButton(s, "Language" + std::to_string(i), options, {"Mark", "Label"}));
            menu->swipeButton = makeButton(s, "Swipe", options, {"Label", "Mark"});
            menu->joystickButton = makeButton(s, "Joystick", options, {"Label", "Mark"});
            menu->musicSlider = s.createObject("MusicSlider", options)->addComponent<Slider>();
            menu->musicOffToggle = s.createObject("MusicOff", options)->addComponent<Toggle>();
            // Hidden last, once its children are in place; the first-run test expects it to be
            // still hidden after the load.
            options->setActive(false);
        };
    }

    // Returns the numbers of the pressable level buttons, counted from 1 and in button order. On
    // the way it checks that a button is pressable exactly when its unlocked look is shown; a
    // mismatch is reported with the level's number and the walk goes on.
    std::vector<int> availableLevels() const {
        std::vector<int> out;
        for (size_t i = 0; i < menu->levelButtons.size(); ++i) {
            Button* b = menu->levelButtons[i];
            EXPECT_EQ(b->interactable, shownChild(b, 0)) << "level " << i + 1;
            if (b->interactable) out.push_back(int(i) + 1);
        }
        return out;
    }
    // Returns the index of the marked language, or -1 when none is marked. It also holds the rule
    // that the marked button cannot be pressed and the others can, so it fails if used before the
    // options window has been refreshed, when no button is pressable. With two marks it reports a
    // failure and returns the later one.
    int markedLanguage() const {
        int marked = -1;
        for (size_t i = 0; i < menu->languageButtons.size(); ++i) {
            Button* b = menu->languageButtons[i];
            if (shownChild(b, 0)) {
                EXPECT_EQ(marked, -1) << "two languages marked";
                EXPECT_FALSE(b->interactable);
                marked = int(i);
            } else {
                EXPECT_TRUE(b->interactable) << "language " << i;
            }
        }
        return marked;
    }

    // Null until the scene's builder has run, and set again each time it runs.
    MainMenuScript* menu = nullptr;
    AudioSource* music = nullptr;
};

TEST_F(MainMenuTest, AFreshInstallGetsTheFirstRunSettingsAndOnlyTheFirstLevel) {
    ASSERT_TRUE(load("MainMenu"));
    PreferenceStore& store = preferences();
    EXPECT_EQ(store.getInt(SettingsKeys::kFirstTimeInGame), 1);
    EXPECT_FLOAT_EQ(store.getFloat(SettingsKeys::kSensitivity), 4.9f);
    // A stored 0 and a missing key could read alike through getInt, so the key itself is checked
    // as well.
    EXPECT_TRUE(store.hasKey(SettingsKeys::kLanguage));
    EXPECT_EQ(store.getInt(SettingsKeys::kLanguage), 0);
    EXPECT_FLOAT_EQ(store.getFloat(SettingsKeys::kVolume), 1.0f);
    EXPECT_FLOAT_EQ(store.getFloat(SettingsKeys::kMusicVolume), 1.0f);
    // Start-up leaves these two keys unwritten; a missing scheme shows as swipe and missing
    // progress as level 1 only.
    EXPECT_FALSE(store.hasKey(SettingsKeys::kContrType));
    EXPECT_FALSE(store.hasKey(SettingsKeys::kCompletedLevels));

    EXPECT_EQ(menu->musicSource, music);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    EXPECT_FLOAT_EQ(menu->musicSlider->value(), 1.0f);
    EXPECT_FALSE(menu->musicOffToggle->isOn());
    EXPECT_EQ(availableLevels(), std::vector<int>{1});
    EXPECT_TRUE(shown(menu->generalMenu));
    EXPECT_FALSE(shown(menu->optionsWindow));
    // Swipe controls are the scheme nobody chose yet.
    EXPECT_TRUE(shownChild(menu->swipeButton, 1));
    // These marks are read while the options window is hidden, so shownChild has to go by the
    // child's own state and not by its parents'.
    EXPECT_FALSE(shownChild(menu->joystickButton, 1));
    EXPECT_FALSE(menu->swipeButton->interactable);
    EXPECT_TRUE(menu->joystickButton->interactable);
    // The language buttons wait for the options window to be refreshed.
    for (Button* b : menu->languageButtons) {
        EXPECT_FALSE(b->interactable);
        EXPECT_FALSE(shownChild(b, 0));
    }
    menu->OpenOptionsWindow();
    EXPECT_TRUE(shown(menu->optionsWindow));
    EXPECT_EQ(markedLanguage(), 0);
}

// With the first-time flag already stored, start-up must not write its defaults. Each seeded value
// differs from the first-run one (22.5 against 4.9, language 4 against 0), so an overwrite would
// show.
TEST_F(MainMenuTest, LaterStartsKeepWhatThePlayerChanged) {
    PreferenceStore& store = preferences();
    store.setInt(SettingsKeys::kFirstTimeInGame, 1);
    store.setFloat(SettingsKeys::kSensitivity, 22.5f);
    store.setInt(SettingsKeys::kLanguage, 4);
    store.setFloat(SettingsKeys::kVolume, 0.25f);
    store.setFloat(SettingsKeys::kMusicVolume, 0.4f);
    store.setInt(SettingsKeys::kContrType, 1);
    ASSERT_TRUE(load("MainMenu"));
    // The menu copies the slider into the store as frames run. A slider not first set from the
    // stored 0.4 would overwrite it within these frames.
    frames(2);
    EXPECT_FLOAT_EQ(store.getFloat(SettingsKeys::kSensitivity), 22.5f);
    EXPECT_EQ(store.getInt(SettingsKeys::kLanguage), 4);
    EXPECT_FLOAT_EQ(store.getFloat(SettingsKeys::kVolume), 0.25f);
    EXPECT_FLOAT_EQ(store.getFloat(SettingsKeys::kMusicVolume), 0.4f);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    EXPECT_FLOAT_EQ(menu->musicSlider->value(), 0.4f);
    EXPECT_TRUE(shownChild(menu->joystickButton, 1));
    EXPECT_FALSE(shownChild(menu->swipeButton, 1));
    menu->OpenOptionsWindow();
    EXPECT_EQ(markedLanguage(), 4);
}

// A count c from 0 to 14 opens levels 1 to c + 1, so 5 opens six. At 15 there is no sixteenth
// button to open, and the list stays at all 15.
TEST_F(MainMenuTest, ProgressUnlocksTheNextLevel) {
    struct Case {
        int completed;
        std::vector<int> available;
    };
    std::vector<int> all;
    for (int n = 1; n <= 15; ++n) all.push_back(n);
    const Case cases[] = {
        {0, {1}},
        {1, {1, 2}},
        {5, {1, 2, 3, 4, 5, 6}},
        {14, all},
        {15, all},
        // Values no win can write open nothing beyond the first.
        {16, {1}},
        {-3, {1}},
    };
    for (const Case& c : cases) {
        // Stored before the load, since the buttons get their state as the scene starts. Each pass
        // loads the scene anew, and availableLevels then reads the new menu.
        preferences().setInt(SettingsKeys::kCompletedLevels, c.completed);
        ASSERT_TRUE(load("MainMenu"));
        EXPECT_EQ(availableLevels(), c.available) << "CompletedLevels " << c.completed;
    }
}

TEST_F(MainMenuTest, TheMusicOffToggleHoldsTheStoredVolumeAtZero) {
    ASSERT_TRUE(load("MainMenu"));
    frames(1);
    // Setting the slider alone changes neither the store nor the source here; the frame that
    // follows carries 0.6 to both.
    menu->musicSlider->setValue(0.6f);
    frames(1);
    EXPECT_FLOAT_EQ(preferences().getFloat(SettingsKeys::kMusicVolume), 0.6f);
    EXPECT_FLOAT_EQ(music->volume, 0.6f);

    menu->musicOffToggle->setIsOn(true);
    // The slider is raised to 0.9 after the checks, so the second and third passes show that one
    // frame is enough to pull it back to zero.
    for (int i = 0; i < 3; ++i) {
        frames(1);
        EXPECT_FLOAT_EQ(menu->musicSlider->value(), 0.0f);
        EXPECT_FLOAT_EQ(preferences().getFloat(SettingsKeys::kMusicVolume), 0.0f);
        EXPECT_FLOAT_EQ(music->volume, 0.0f);
        // Moving the slider does not get past the toggle.
        menu->musicSlider->setValue(0.9f);
    }
    // Uses up the last 0.9 while the toggle is still on. Without this frame the slider would still
    // stand at 0.9 when the toggle goes off, and the next update would store it.
    frames(1);
    // Turning it off does not bring the old value back.
    menu->musicOffToggle->setIsOn(false);
    frames(2);
    EXPECT_FLOAT_EQ(menu->musicSlider->value(), 0.0f);
    EXPECT_FLOAT_EQ(preferences().getFloat(SettingsKeys::kMusicVolume), 0.0f);
    EXPECT_FLOAT_EQ(music->volume, 0.0f);
}

TEST_F(MainMenuTest, ALanguageButtonIsMarkedAtOnce) {
    ASSERT_TRUE(load("MainMenu"));
    menu->OpenOptionsWindow();
    // No frame runs between this call and the checks, so SetLanguage itself has to store the index
    // and move the mark.
    menu->SetLanguage(3);
    EXPECT_EQ(preferences().getInt(SettingsKeys::kLanguage), 3);
    EXPECT_EQ(markedLanguage(), 3);
    menu->CloseOptionsWindow();
    EXPECT_FALSE(shown(menu->optionsWindow));
    // A stored index no button has marks nothing and leaves every button pressable.
    menu->SetLanguage(12);
    EXPECT_EQ(markedLanguage(), -1);
}

TEST_F(MainMenuTest, InterstitialsOnlyOnTheWayBackAndOnlyWhileAdsAreOn) {
    adsReady();
    ASSERT_TRUE(load("MainMenu"));
    for (bool adsOff : {false, true}) {
        // The flag is changed on a menu that is already loaded, so it has to be read at each
        // request and not once at start-up.
        AdsOff = adsOff;
        // Starts the count over, so the second pass does not inherit the two requests of the
        // first.
        ads->clearCalls();
        menu->OpenStartGameWindow();
        EXPECT_FALSE(shown(menu->generalMenu));
        menu->OpenOptionsWindow();  // never asks
        EXPECT_EQ(interstitials(), 0);
        menu->CloseOptionsWindow();
        // Closing the options window makes the first request and going back to the general menu
        // the second; opening either window adds none.
        EXPECT_EQ(interstitials(), adsOff ? 0 : 1);
        menu->OpenGeneralMenu();
        EXPECT_TRUE(shown(menu->generalMenu));
        EXPECT_EQ(interstitials(), adsOff ? 0 : 2) << "AdsOff " << adsOff;
    }
}

TEST_F(MainMenuTest, ALevelButtonGoesThroughTheLoadingScreen) {
    ASSERT_TRUE(load("MainMenu"));
    menu->LoadLevel(7);
    EXPECT_EQ(SelectedLevel, 7);
    // The chosen level is set at once, but the scene is not switched inside the call, so the
    // menu's objects are still there when LoadLevel returns.
    EXPECT_EQ(scene(), "MainMenu");  // the load happens at the end of the frame
    frames(1);
    EXPECT_EQ(scene(), "Loading");
    EXPECT_EQ(SelectedLevel, 7);
}

TEST_F(MainMenuTest, TheControlButtonsShowTheStoredScheme) {
    ASSERT_TRUE(load("MainMenu"));
    menu->ChooseJoystContr();
    EXPECT_EQ(preferences().getInt(SettingsKeys::kContrType), 1);
    EXPECT_TRUE(shownChild(menu->joystickButton, 1));
    EXPECT_FALSE(shownChild(menu->swipeButton, 1));
    // The scheme in use is the button that cannot be pressed, the same rule as for the languages.
    EXPECT_TRUE(menu->swipeButton->interactable);
    EXPECT_FALSE(menu->joystickButton->interactable);
    // The menu never says which scheme a level uses.
    EXPECT_EQ(CurrentControlType, 0);
    menu->ChooseSwContr();
    EXPECT_TRUE(shownChild(menu->swipeButton, 1));
    EXPECT_FALSE(menu->swipeButton->interactable);

    // A value no button writes hides both marks and leaves the buttons as they were.
    preferences().setInt(SettingsKeys::kContrType, 5);
    // With 5 stored, ChangeContr leaves the swipe mark up, and it takes SetActiveContrTypeSign to
    // hide both marks. Neither touches the pressable state, which stays as ChooseSwContr left it:
    // swipe off, joystick on.
    menu->ChangeContr();
    EXPECT_TRUE(shownChild(menu->swipeButton, 1));
    menu->SetActiveContrTypeSign();
    EXPECT_FALSE(shownChild(menu->swipeButton, 1));
    EXPECT_FALSE(shownChild(menu->joystickButton, 1));
    EXPECT_FALSE(menu->swipeButton->interactable);
    EXPECT_TRUE(menu->joystickButton->interactable);
}

TEST_F(MainMenuTest, StorePagesAndQuit) {
    ASSERT_TRUE(load("MainMenu"));
    menu->VoteApp();
    menu->OtherApps();
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(opener->opened().size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the address begins with this text.
    EXPECT_EQ(opener->opened()[0].rfind("https://", 0), 0u);
    EXPECT_NE(opener->opened()[0].find("/store/apps/details?id="), std::string::npos);
    EXPECT_EQ(opener->opened()[1].rfind("https://", 0), 0u);
    EXPECT_NE(opener->opened()[0], opener->opened()[1]);
    EXPECT_FALSE(engine.quitRequested());
    menu->QuitGame();
    EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace hm::test
