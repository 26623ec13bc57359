#include "level_ui/UIController.h"

#include <string>

#include "ads/ADSControl.h"
#include "front_end/ControlTypeScript.h"
#include "game/BuildSettings.h"
#include "game/GameValues.h"
#include "platform/app/OpenUrl.h"
#include "platform/audio/Captions.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/TextLabel.h"
#include "player/FirstPersonController.h"

namespace hm {

namespace {
void hide(Object* o) {
    if (o) o->setActive(false);
}
void show(Object* o) {
    if (o) o->setActive(true);
}
void setGameTimeScale(float scale) {
    Engine::current().clock().setTimeScale(scale);
}
}  // namespace

void UIController::onCreate() {
    if (spawnTemplate && spawnPoint)
        engine().instantiate(*spawnTemplate, spawnPoint->position(), spawnPoint->rotation());
}

void UIController::onStart() {
    Scene* scene = object().scene();
    Object* player = scene ? scene->findWithTag("Player") : nullptr;
    playerController = player ? player->getComponent<FirstPersonController>() : nullptr;
    controlTypeScript = object().getComponent<ControlTypeScript>();
    startRoutine(ADSControl::RemoteAdSwitch());
    scheduleRepeatingCall("Show", kFirstAdTime, kAdPeriod);
    for (Object* o : {optionsWindow, tasksWindow, helpWindow, unhideButton, hideButton, donutButton,
                      gameOverWindow, winWindow, doorButton, itemNotice, keyNotice, lockButton})
        hide(o);
    if (pickButton) hide(&pickButton->object());
    hide(activateButton);
    hide(deactivateButton);
    if (donutCountText)
        donutCountText->text = std::to_string(playerController ? playerController->m_DonutCount : 0);
    if (startPanel) startPanel->removeAfter(kStartPanelTime);
}

void UIController::onUpdate() {
    // The start panel lies under every window: it would show through their dimmed screens.
    if (startPanel && !startPanel->removed()) startPanel->setActive(!windowShown());
    // Captions would cover the windows' buttons, and after a catch they only contradict it.
    if (CaptionFeed* feed = CaptionFeed::current())
        feed->setHeld(windowShown() || (playerController && playerController->playIsOver()));
}

bool UIController::pauseWindowOpen() const {
    for (Object* w : {optionsWindow, helpWindow, tasksWindow})
        if (w && w->activeSelf()) return true;
    return false;
}

bool UIController::windowShown() const {
    return pauseWindowOpen() || (winWindow && winWindow->activeSelf()) ||
           (gameOverWindow && gameOverWindow->activeSelf());
}

void UIController::PauseGame() {
    // Coming back to the game must not drop the player into a running house: the pause window
    // waits for them, unless a window already holds the screen.
    if (windowShown()) return;
    OpenOptionsWindow();
}

void UIController::resumeUnlessPaused() {
    // Closing one window over another (the tasks over the pause window) leaves the game paused.
    if (!pauseWindowOpen()) setGameTimeScale(1);
}

void UIController::OpenOptionsWindow() {
    show(optionsWindow);
    if (playerController) playerController->UpdateSensitOptions();
    if (controlTypeScript) {
        controlTypeScript->SetActiveContrTypeSign();
        controlTypeScript->ChangeContr();
    }
    setGameTimeScale(0);
}

void UIController::CloseOptionsWindow() {
    hide(optionsWindow);
    if (playerController) playerController->UpdateSensitOptions();
    resumeUnlessPaused();
    interstitialUnlessAdsOff();
}

void UIController::OpenHelpWindow() {
    // The win and game-over windows draw over the help: under them it would open unseen, with the
    // game stopped (the help key still reaches the help button while the win window is up).
    if ((winWindow && winWindow->activeSelf()) || (gameOverWindow && gameOverWindow->activeSelf())) return;
    // The tasks window draws over the help: asked for over it (the help key), the help takes its
    // place instead of opening unseen underneath. Play stays stopped, so no interstitial.
    if (tasksWindow && tasksWindow->activeSelf()) hide(tasksWindow);
    show(helpWindow);
    setGameTimeScale(0);
}

void UIController::CloseHelpWindow() {
    hide(helpWindow);
    resumeUnlessPaused();
    interstitialUnlessAdsOff();
}

void UIController::OpenCurrentTasksWindow() {
    show(tasksWindow);
    setGameTimeScale(0);
}

void UIController::CloseTasks() {
    hide(tasksWindow);
    resumeUnlessPaused();
    interstitialUnlessAdsOff();
}

void UIController::RestartGame() {
    setGameTimeScale(1);
    interstitialUnlessAdsOff();
    engine().loadScene(engine().activeSceneIndex());
}

void UIController::ExitToMenu() {
    setGameTimeScale(1);
    interstitialUnlessAdsOff();
    engine().loadScene("MainMenu");
}

void UIController::ContinueGame() {
    setGameTimeScale(1);
    // Asked for and not waited on: the next house loads whatever the video does.
    ADSControl::ShowRewardedVideo();
    // Without a player there is no level number to go on from; the menu is the safe way out.
    if (!playerController || playerController->m_LevelNumber == 15) {
        engine().loadScene("MainMenu");
        return;
    }
    SelectedLevel = playerController->m_LevelNumber + 1;
    engine().loadScene("Loading");
}

void UIController::RateAppLink() {
    openAddress(BuildSettings::storeDetailsPageUrl());
}

void UIController::Show() {
    interstitialUnlessAdsOff();
}

void UIController::ShowCommercial() {
    ADSControl::ShowSimpleAd();
}

void UIController::interstitialUnlessAdsOff() {
    if (!ADSControl::AdsOff) ShowCommercial();
}

void pauseLevelOnFocusLoss(Engine& engine) {
    Scene* scene = engine.scene();
    Object* canvas = scene ? scene->find("Canvas") : nullptr;
    UIController* ui = canvas ? canvas->getComponent<UIController>() : nullptr;
    if (ui && ui->isActiveAndEnabled()) ui->PauseGame();
}

}  // namespace hm
