/*
 * Seeds the settings once per preference store: a non-zero first-run flag returns before any
 * write, so later calls keep what the player has chosen since.
 */
#include "front_end/FirstRunSettings.h"

#include "game/SettingsKeys.h"
#include "platform/prefs/Preferences.h"

namespace hm {

bool writeFirstRunSettings(PreferenceStore& store) {
    if (store.getInt(SettingsKeys::kFirstTimeInGame) != 0) return false;
    store.setInt(SettingsKeys::kFirstTimeInGame, 1);
    store.setFloat(SettingsKeys::kSensitivity, 4.9f);
    store.setInt(SettingsKeys::kLanguage, 0);
    store.setFloat(SettingsKeys::kVolume, 1.0f);
    store.setFloat(SettingsKeys::kMusicVolume, 1.0f);
    return true;
}

}  // namespace hm
