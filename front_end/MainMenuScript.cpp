/*
 * Runs the main menu by copying stored preferences into its widgets at creation and writing the
 * player's choices back as they are made. Handlers save first and then refresh from the store, so
 * the buttons show what was really stored. Music is the exception: after creation the slider
 * leads, and each frame copies it to the store and the audio source. A chosen level is handed to
 * the loading screen through SelectedLevel.
 */
#include "front_end/MainMenuScript.h"

#include <string>

#include "ads/ADSControl.h"
#include "front_end/FirstRunSettings.h"
#include "front_end/MenuWidgets.h"
#include "game/BuildSettings.h"
#include "game/SettingsKeys.h"
#include "platform/app/OpenUrl.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/BackKey.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"

namespace hm {

namespace {
void interstitialUnlessAdsOff() {
    if (!ADSControl::AdsOff) ADSControl::ShowSimpleAd();
}
}  // namespace

// The order matters. CheckStartSettings comes first because it may write the first-run values that
// the later steps read, and the level buttons are all locked before UnlockLevelButtons opens those
// that were earned.
void MainMenuScript::onCreate() {
    musicSource = object().getComponent<AudioSource>();
    CheckStartSettings();
    UpdateLanguage();
    ChangeContr();
    // Level 1 stays as the scene has it; every later level starts locked.
    for (size_t i = 1; i < levelButtons.size(); ++i) {
        setInteractable(levelButtons[i], false);
        setShown(childOf(levelButtons[i], 0), false);
    }
    // Refreshed by UpdateLanguage whenever the options window opens or closes.
    for (Button* b : languageButtons) {
        setInteractable(b, false);
        setShown(childOf(b, 0), false);
    }
    UnlockLevelButtons();
    SetActiveContrTypeSign();
}

void MainMenuScript::onUpdate() {
    if (!musicSlider) return;
    // The zero goes into the slider itself, so it is also what gets stored below; turning the
    // toggle off again does not bring the old volume back.
    if (musicOffToggle && musicOffToggle->isOn()) musicSlider->setValue(0);
    preferences().setFloat(SettingsKeys::kMusicVolume, musicSlider->value());
    setMusicVolume(musicSlider->value());
}

void MainMenuScript::CheckStartSettings() {
    PreferenceStore& store = preferences();
    if (writeFirstRunSettings(store)) setMusicVolume(1.0f);
    if (musicOffToggle) musicOffToggle->setIsOn(false);
    const float music = store.getFloat(SettingsKeys::kMusicVolume);
    setMusicVolume(music);
    // Needed before the first onUpdate, which would otherwise store the slider's scene value over
    // the player's volume.
    if (musicSlider) musicSlider->setValue(music);
    setShown(optionsWindow, false);
    setShown(generalMenu, true);
}

void MainMenuScript::UnlockLevelButtons() {
    const int completed = preferences().getInt(SettingsKeys::kCompletedLevels);
    // Winning level n opens level n + 1; winning the last opens nothing more. A value no level
    // number can produce opens nothing.
    int last = completed <= 14 ? completed : completed == 15 ? 14 : 0;
    // Index i is level i + 1. With 3 levels completed, elements 1 to 3 open, which are levels 2 to
    // 4; with 15, last is 14 and level 15 is the highest opened. Zero or a negative count skips
    // the loop.
    for (int i = 1; i <= last && size_t(i) < levelButtons.size(); ++i) {
        setInteractable(levelButtons[size_t(i)], true);
        setShown(childOf(levelButtons[size_t(i)], 0), true);
    }
}

void MainMenuScript::UpdateLanguage() {
    const int language = preferences().getInt(SettingsKeys::kLanguage);
    for (Button* b : languageButtons) {
        setInteractable(b, true);
        setShown(childOf(b, 0), false);
    }
    // A stored index no button has marks nothing rather than reading past the list.
    if (language < 0 || size_t(language) >= languageButtons.size()) return;
    // The chosen language's button is the one that cannot be pressed; the loop above has just
    // enabled them all and cleared their marks.
    setInteractable(languageButtons[size_t(language)], false);
    setShown(childOf(languageButtons[size_t(language)], 0), true);
}

void MainMenuScript::SetLanguage(int language) {
    preferences().setInt(SettingsKeys::kLanguage, language);
    UpdateLanguage();
}

void MainMenuScript::LoadLevel(int level) {
    // Set before the scene change, because the loading screen turns this number into the scene
    // name: 3 loads scene "3".
    SelectedLevel = level;
    engine().loadScene("Loading");
}

void MainMenuScript::OpenStartGameWindow() {
    setShown(generalMenu, false);
}

void MainMenuScript::OpenGeneralMenu() {
    setShown(generalMenu, true);
    interstitialUnlessAdsOff();
}

void MainMenuScript::OpenOptionsWindow() {
    setShown(optionsWindow, true);
    UpdateLanguage();
}

void MainMenuScript::CloseOptionsWindow() {
    setShown(optionsWindow, false);
    UpdateLanguage();
    interstitialUnlessAdsOff();
}

void MainMenuScript::VoteApp() {
    openAddress(BuildSettings::storeDetailsPageUrl());
}

void MainMenuScript::OtherApps() {
    openAddress(std::string(BuildSettings::kDeveloperPageUrl));
}

void MainMenuScript::QuitGame() {
    engine().quit();
}

void MainMenuScript::AskQuit() {
    // Without a quit window there is nothing to ask with, so the game quits directly even where
    // asking is switched on.
    if (!kBackKeyAsksBeforeQuitting || !quitWindow) QuitGame();
    else setShown(quitWindow, true);
}

void MainMenuScript::CloseQuitWindow() {
    setShown(quitWindow, false);
}

// Changes only what the menu shows. CurrentControlType is left alone here; a level's
// ControlTypeScript takes the scheme from the store when it starts.
void MainMenuScript::ChangeContr() {
    if (setControlButtons(swipeButton, joystickButton, preferences().getInt(SettingsKeys::kContrType)))
        SetActiveContrTypeSign();
}

void MainMenuScript::SetActiveContrTypeSign() {
    showControlMarks(swipeButton, joystickButton, preferences().getInt(SettingsKeys::kContrType));
}

void MainMenuScript::ChooseSwContr() {
    preferences().setInt(SettingsKeys::kContrType, 0);
    ChangeContr();
}

void MainMenuScript::ChooseJoystContr() {
    preferences().setInt(SettingsKeys::kContrType, 1);
    ChangeContr();
}

void MainMenuScript::setMusicVolume(float volume) {
    if (musicSource) musicSource->setVolume(volume);
}

}  // namespace hm
