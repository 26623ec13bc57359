/*
 * Describes the level interface's components to the registry: each gets a type name, and under
 * further names the members that can be set and the methods that can be called. The names are
 * plain strings tied to members by pointer, so the compiler catches a renamed member but not a
 * changed or mistyped string. Members left out here, such as the storey label's counters, stay
 * internal to their component.
 */
#include "level_ui/LevelUiTypes.h"

#include "front_end/ControlTypeScript.h"
#include "level_ui/BackKey.h"
#include "level_ui/InterfaceVariants.h"
#include "level_ui/MinimapCameraScript.h"
#include "level_ui/MinimapStoreyLabel.h"
#include "level_ui/SoundContr.h"
#include "level_ui/UIController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "player/FirstPersonController.h"

namespace hm {

void registerLevelUiTypes(Registry& r) {
    // Two of these fields, playerController and controlTypeScript, are looked up again in onStart,
    // which overwrites any value set before. spawnTemplate and spawnPoint are used already in
    // onCreate, so they must be set by then. The operation name "Show" is also the string onStart
    // gives to scheduleRepeatingCall; change both together. Show respects the AdsOff switch, while
    // ShowCommercial asks for the ad without checking it.
    r.add<UIController>("UIController")
        .field("sensitivitySlider", &UIController::sensitivitySlider)
        .field("volumeSlider", &UIController::volumeSlider)
        .field("musicVolumeSlider", &UIController::musicVolumeSlider)
        .field("staminaSlider", &UIController::staminaSlider)
        .field("staminaBar", &UIController::staminaBar)
        .field("throwPowerSlider", &UIController::throwPowerSlider)
        .field("donutCountText", &UIController::donutCountText)
        .field("optionsWindow", &UIController::optionsWindow)
        .field("tasksWindow", &UIController::tasksWindow)
        .field("helpWindow", &UIController::helpWindow)
        .field("startPanel", &UIController::startPanel)
        .field("gameOverWindow", &UIController::gameOverWindow)
        .field("winWindow", &UIController::winWindow)
        .field("itemNotice", &UIController::itemNotice)
        .field("keyNotice", &UIController::keyNotice)
        .field("donutButton", &UIController::donutButton)
        .field("lockButton", &UIController::lockButton)
        .field("doorButton", &UIController::doorButton)
        .field("pickButton", &UIController::pickButton)
        .field("dropButton", &UIController::dropButton)
        .field("hideButton", &UIController::hideButton)
        .field("unhideButton", &UIController::unhideButton)
        .field("activateButton", &UIController::activateButton)
        .field("deactivateButton", &UIController::deactivateButton)
        .field("playControl1", &UIController::playControl1)
        .field("playControl2", &UIController::playControl2)
        .field("playControl3", &UIController::playControl3)
        .field("playControl4", &UIController::playControl4)
        .field("playControl5", &UIController::playControl5)
        .field("playControl6", &UIController::playControl6)
        .field("playControl7", &UIController::playControl7)
        .field("spawnTemplate", &UIController::spawnTemplate)
        .field("spawnPoint", &UIController::spawnPoint)
        .field("controlTypeScript", &UIController::controlTypeScript)
        .field("playerController", &UIController::playerController)
        .operation("OpenOptionsWindow", &UIController::OpenOptionsWindow)
        .operation("CloseOptionsWindow", &UIController::CloseOptionsWindow)
        .operation("OpenHelpWindow", &UIController::OpenHelpWindow)
        .operation("CloseHelpWindow", &UIController::CloseHelpWindow)
        .operation("OpenCurrentTasksWindow", &UIController::OpenCurrentTasksWindow)
        .operation("CloseTasks", &UIController::CloseTasks)
        .operation("RestartGame", &UIController::RestartGame)
        .operation("ExitToMenu", &UIController::ExitToMenu)
        .operation("ContinueGame", &UIController::ContinueGame)
        .operation("RateAppLink", &UIController::RateAppLink)
        .operation("Show", &UIController::Show)
        .operation("ShowCommercial", &UIController::ShowCommercial)
        .operation("PauseGame", &UIController::PauseGame);
    // onCreate replaces musicSource with the audio source on the component's own object, so only
    // the two clips keep a value set earlier.
    r.add<SoundContr>("SoundContr")
        .field("musicSource", &SoundContr::musicSource)
        .field("musicClip", &SoundContr::musicClip)
        .field("catchClip", &SoundContr::catchClip)
        .operation("PlayMusicSound", &SoundContr::PlayMusicSound)
        .operation("PlayCatchSound", &SoundContr::PlayCatchSound);
    // onStart replaces playerTransform with the object it finds by name; cameraHeight is left as
    // set.
    r.add<MinimapCameraScript>("MinimapCameraScript")
        .field("playerTransform", &MinimapCameraScript::playerTransform)
        .field("cameraHeight", &MinimapCameraScript::cameraHeight);
    // The order of names matters: the index is the player's storey minus the ground storey plus 1.
    // With ground storey 1, storey 2 shows names[2], and storey 0 shows names[0].
    r.add<MinimapStoreyLabel>("MinimapStoreyLabel").field("names", &MinimapStoreyLabel::names);
    // sceneName also steers the back key where that key asks before quitting: if empty, the key
    // quits instead of loading a scene.
    r.add<MenuButton>("MenuButton")
        .field("sceneName", &MenuButton::sceneName)
        .operation("ButtonClick", &MenuButton::ButtonClick);
    // Nothing to set: the scene it loads is a constant of the class.
    r.add<SceneExit>("SceneExit");
    // A level left at 0 matches every scene whose name is not a number, since such names count as
    // level 0.
    r.add<LevelVariant>("LevelVariant")
        .field("level", &LevelVariant::level)
        .field("shown", &LevelVariant::shown)
        .field("hidden", &LevelVariant::hidden);
    r.add<ControlsVariant>("ControlsVariant")
        .field("swipe", &ControlsVariant::swipe)
        .field("joystick", &ControlsVariant::joystick)
        .field("keysAndMouse", &ControlsVariant::keysAndMouse);
}

}  // namespace hm
