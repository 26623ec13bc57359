/*
 * Leads to the main menu by two routes, a frame count or a timed call. The count is tested before
 * waiting, so a logo started after frame 180 leaves immediately.
 */
#include "front_end/Logo.h"

#include "platform/core/Engine.h"

namespace hm {

void Logo::onStart() {
    startRoutine(waitForFrame());
}

Routine Logo::waitForFrame() {
    for (;;) {
        if (engine().clock().frameCount() >= kLastLogoFrame) {
            engine().loadScene("MainMenu");
            co_return;
        }
        co_await WaitFrame{};
    }
}

void MainMenuLoad::onCreate() {
    scheduleCall("LoadMainMenu", kDelay);
}

void MainMenuLoad::LoadMainMenu() {
    engine().loadScene("MainMenu");
}

}  // namespace hm
