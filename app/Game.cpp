#include "app/Game.h"

#include "app/GameTypes.h"
#include "content/ContentScenes.h"
#include "front_end/FrontEndServices.h"
#include "front_end/TextTable.h"
#include "game/GameValues.h"
#include "game/SettingsKeys.h"
#include "platform/audio/Captions.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/Preferences.h"
#include "platform/web/WebPolling.h"
#include "platform/widgets/FocusNavigator.h"

namespace hm {

GameServices::~GameServices() = default;

std::unique_ptr<GameServices> setUpGame(Engine& engine, const std::string& contentDir, std::string& error,
                                        std::unique_ptr<AudioDevice> soundDevice) {
    registerGameTypes();
    defineGameValues();
    // Clips first: scene data names them.
    if (!loadGameSounds(contentDir, error)) return nullptr;
    auto services = std::make_unique<GameServices>();
    // Before the physics world, so a level's navigation mesh builds while physics takes in the scene.
    services->navigation = std::make_unique<NavPreparation>(engine);
    services->physics = std::make_unique<PhysicsWorld>(engine);
    // The enemy walks right up to the player's position and catches by distance, so its body never
    // needs to stop the player's; and a hidden player must not be shoved out of a hiding place.
    services->physics->setLayersCollide(layers::index("Player"), layers::index("Enemy"), false);
    services->audio = std::make_unique<AudioSystem>(std::move(soundDevice));
    engine.addSubsystem(services->audio.get());
    services->web = std::make_unique<WebPolling>(engine);
    services->frontEnd = setUpFrontEnd(engine, contentDir, error);
    services->focus = std::make_unique<FocusNavigator>(engine);
    services->captions = std::make_unique<CaptionFeed>(engine);
    services->captions->translate = [](const std::string& key) {
        const std::vector<std::string>* texts = textTable().find(key);
        if (!texts || texts->empty()) return key;
        size_t language = size_t(std::max(0, preferences().getInt(SettingsKeys::kLanguage)));
        return language < texts->size() && !(*texts)[language].empty() ? (*texts)[language] : texts->front();
    };
    if (!services->frontEnd) return nullptr;
    if (!installContentScenes(engine, contentDir)) {
        error = "the build list in " + contentDir + "/build.toml could not be read";
        return nullptr;
    }
    return services;
}

}  // namespace hm
