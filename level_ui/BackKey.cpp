#include "level_ui/BackKey.h"

#include "platform/core/Engine.h"

namespace hm {

namespace {
constexpr const char* kBackKey = "escape";
}

void MenuButton::onUpdate() {
    if (engine().input().button(kBackKey)) engine().quit();
}

void MenuButton::ButtonClick() {
    engine().loadScene(sceneName);
}

void SceneExit::onUpdate() {
    if (engine().input().buttonDown(kBackKey)) engine().loadScene(kExitScene);
}

}  // namespace hm
