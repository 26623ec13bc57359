#pragma once

namespace hm::SettingsKeys {

// The seven keys of the preference store, exactly as stored.
inline constexpr const char kFirstTimeInGame[] = "1stTimeInGame";  // int: 1 once first-run values are written
inline constexpr const char kSensitivity[] = "Sensitivity";        // float: look sensitivity, 0..40
inline constexpr const char kLanguage[] = "Language";              // int: language index 0..9
inline constexpr const char kVolume[] = "Volume";                  // float: effects volume 0..1
inline constexpr const char kMusicVolume[] = "MusicVolume";        // float: music volume 0..1
inline constexpr const char kCompletedLevels[] = "CompletedLevels";  // int: highest level won, 0..15
inline constexpr const char kContrType[] = "ContrType";              // int: 0 swipe, 1 joystick controls

}  // namespace hm::SettingsKeys
