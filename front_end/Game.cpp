#include "front_end/Game.h"

#include "front_end/GameValues.h"
#include "platform/EngineTypes.h"

namespace hm {

std::string defaultContentDirectory() { return std::string(HM_SOURCE_DIR) + "/content"; }

bool setUpGame(Engine& engine, const std::string& contentDir, std::string& error) {
    registerEngineTypes();
    defineGameValues();
    (void)engine;
    (void)contentDir;
    (void)error;
    return true;
}

}  // namespace hm
