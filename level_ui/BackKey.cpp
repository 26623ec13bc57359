#include "level_ui/BackKey.h"

#include "platform/core/BackKey.h"
#include "platform/core/Engine.h"

namespace hm {

namespace {
constexpr const char* kBackKey = "escape";
}

void MenuButton::onUpdate() {
    if (!engine().input().button(kBackKey)) return;
    // Where the back key asks before quitting, it skips ahead to the menu instead.
    if (kBackKeyAsksBeforeQuitting && !sceneName.empty()) {
        if (!engine().loadPending()) engine().loadScene(sceneName);
    } else {
        engine().quit();
    }
}

void MenuButton::ButtonClick() {
    engine().loadScene(sceneName);
}

void SceneExit::onUpdate() {
    if (engine().input().buttonDown(kBackKey)) engine().loadScene(kExitScene);
}

}  // namespace hm
