/*
 * Prepares an engine to run the game, in dependency order: component types and process values,
 * then sound clips, then physics and audio, and last the scene list. Failing to read the sounds or
 * the build list gives null with the reason in error. The caller must hold on to the result, which
 * owns the physics world and the audio system.
 */
#include "front_end/Game.h"

#include "content/ContentScenes.h"
#include "front_end/GameValues.h"
#include "level_ui/LevelUiTypes.h"
#include "platform/EngineTypes.h"
#include "platform/audio/SoundRecipes.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/FirstPersonController.h"
#include "world/WorldTypes.h"

namespace hm {

GameServices::~GameServices() = default;

std::unique_ptr<GameServices> setUpGame(Engine& engine, const std::string& contentDir, std::string& error,
                                        std::unique_ptr<AudioDevice> soundDevice) {
    registerEngineTypes();
    registerWorldTypes(Registry::global());
    registerLevelUiTypes(Registry::global());
    registerPlayerTypes(Registry::global());
    defineGameValues();
    // Clips first: scene data names them.
    if (soundLibrary().size() == 0 && !soundLibrary().loadFile(contentDir + "/sounds.toml")) {
        // Reached only when the library was empty and loading failed; a library filled by an
        // earlier call is used again without reading the file. Each recipe error goes on its own
        // line below the headline.
        error = "the sound recipes could not be read";
        for (auto& e : soundLibrary().errors()) error += "\n" + e;
        return nullptr;
    }
    auto services = std::make_unique<GameServices>();
    services->physics = std::make_unique<PhysicsWorld>(engine);
    services->audio = std::make_unique<AudioSystem>(std::move(soundDevice));
    engine.addSubsystem(services->audio.get());
    if (!installContentScenes(engine, contentDir)) {
        error = "the build list in " + contentDir + "/build.toml could not be read";
        return nullptr;
    }
    return services;
}

}  // namespace hm
