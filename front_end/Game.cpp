#include "front_end/Game.h"

#include "content/ContentScenes.h"
#include "front_end/GameValues.h"
#include "platform/EngineTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundRecipes.h"

namespace hm {

bool setUpGame(Engine& engine, const std::string& contentDir, std::string& error) {
    registerEngineTypes();
    defineGameValues();
    // Clips first: scene data names them.
    if (soundLibrary().size() == 0 && !soundLibrary().loadFile(contentDir + "/sounds.toml")) {
        error = "the sound recipes could not be read";
        for (auto& e : soundLibrary().errors()) error += "\n" + e;
        return false;
    }
    if (!installContentScenes(engine, contentDir)) {
        error = "the build list in " + contentDir + "/build.toml could not be read";
        return false;
    }
    return true;
}

}  // namespace hm
