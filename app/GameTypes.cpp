/*
 * Fills three process-wide stores during set-up: the component registry, the table of named values
 * and the sound library. setUpGame runs them in that order, and only the sound step reports
 * failure, which ends the set-up.
 */
#include "app/GameTypes.h"

#include "ads/ADSControl.h"
#include "content/ContentTypes.h"
#include "front_end/FrontEndTypes.h"
#include "game/GameValues.h"
#include "level_ui/LevelUiTypes.h"
#include "platform/EngineTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundRecipes.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Reflection.h"
#include "player/FirstPersonController.h"
#include "world/WorldTypes.h"

namespace hm {

void registerGameTypes() {
    registerEngineTypes();
    Registry& r = Registry::global();
    registerContentTypes(r);
    registerWorldTypes(r);
    registerLevelUiTypes(r);
    registerPlayerTypes(r);
    registerFrontEndTypes(r);
    registerAdsTypes(r);
}

void defineGameValues() {
    auto& v = ProcessValues::global();
    v.defineVariable<int>("SelectedLevel", SelectedLevel, 0);
    v.defineVariable<int>("CurrentControlType", CurrentControlType, 0);
    // Ads start switched on here; ADSControl::onStart later sets this to true before its remote
    // check.
    v.defineVariable<bool>("AdsOff", AdsOff, false);
    v.defineVariable<int>("PlayerFloor", PlayerFloor, 1);
    v.defineVariable<bool>("KeysAndMouse", KeysAndMouse, false);
}

bool loadGameSounds(const std::string& contentDir, std::string& error) {
    // A filled library counts as success whatever contentDir names, so a later call with another
    // folder loads nothing.
    if (soundLibrary().size() > 0) return true;
    if (soundLibrary().loadFile(contentDir + "/sounds.toml")) return true;
    // Overwrites any earlier text in error; each problem then follows on its own line.
    error = "the sound recipes could not be read";
    for (auto& e : soundLibrary().errors()) error += "\n" + e;
    return false;
}

}  // namespace hm
