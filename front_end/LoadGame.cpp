#include "front_end/LoadGame.h"

#include <string>

#include "ads/ADSControl.h"
#include "front_end/FirstRunSettings.h"
#include "game/GameValues.h"
#include "game/SettingsKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/widgets/Image.h"

namespace hm {

void LoadGame::onCreate() {
    musicSource = object().getComponent<AudioSource>();
    writeFirstRunSettings(preferences());
    if (musicSource) musicSource->setVolume(preferences().getFloat(SettingsKeys::kMusicVolume));
    ShowHint();
    adShown = false;
    if (progressBar) progressBar->setFillAmount(0);
    startRoutine(loading());
}

void LoadGame::ShowHint() {
    for (Object* hint : hints)
        if (hint) hint->setActive(false);
    // A screen without hints shows none rather than reading past the list.
    if (hints.empty()) return;
    Object* chosen = hints[size_t(Random::global().range(0, int(hints.size())))];
    if (chosen) chosen->setActive(true);
}

void LoadGame::ShowCommercial() {
    adShown = true;
    ADSControl::ShowSimpleAd();
}

Routine LoadGame::loading() {
    for (;;) {
        const float fill = progressBar ? progressBar->fillAmount() : 1.0f;
        if (fill >= kEndThreshold) {
            const std::string level = std::to_string(SelectedLevel);
            // A level that loads replaces this screen at the end of the frame, and this routine
            // ends with it; one that is refused or fails to build would leave a full bar for
            // ever, so the player is taken back to the menu.
            if (engine().loadScene(level)) co_await WaitFrame{};
            logLine("Loading: level " + level + " could not be loaded; back to the main menu");
            engine().loadScene("MainMenu");
            co_return;
        }
        co_await WaitSeconds{Random::global().range(kShortestWait, kLongestWait)};
        if (progressBar)
            progressBar->setFillAmount(progressBar->fillAmount() +
                                       Random::global().range(kSmallestStep, kLargestStep));
        const float now = progressBar ? progressBar->fillAmount() : 1.0f;
        if (!adShown && now >= kAdThreshold && !ADSControl::AdsOff) ShowCommercial();
    }
}

}  // namespace hm
