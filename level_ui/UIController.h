#pragma once
#include "platform/core/Component.h"

namespace hm {

class Object;
class Slider;
class Button;
class TextLabel;
class ControlTypeScript;
class FirstPersonController;

// The record of a level's interface: every slider, window, notice, button and text the player
// controller and the level UI show, hide and read. One per level, on the object named "Canvas".
// Scene data sets every reference except the last two, which the level UI finds when it starts.
//
// Its own behaviour: the options, help and tasks windows (game time stands still while one is
// open), restart, exit and continue, the store page, and the interstitials asked for on the way
// (on closing a window, restart, exit and a timer; none while AdsOff), with a fresh remote switch
// check at every level start. The operations are bound to the windows' buttons.
class UIController : public Component {
  public:
    Slider* sensitivitySlider = nullptr;  // options window: look sensitivity
    Slider* volumeSlider = nullptr;       // options window: effects volume
    Slider* musicVolumeSlider = nullptr;  // options window: music volume
    Slider* staminaSlider = nullptr;      // stamina, 0..1
    Object* staminaBar = nullptr;         // holds the stamina display
    Slider* throwPowerSlider = nullptr;   // throw charge, 0..2.3
    Object* spawnTemplate = nullptr;      // copied into the scene when the level UI is created
    Object* spawnPoint = nullptr;         // position and rotation of that copy
    Object* optionsWindow = nullptr;      // opening it stops game time
    Object* tasksWindow = nullptr;
    Object* helpWindow = nullptr;
    Object* startPanel = nullptr;  // shown as the level starts
    Object* playControl1 = nullptr;
    Object* playControl2 = nullptr;
    Object* playControl3 = nullptr;
    Object* gameOverWindow = nullptr;
    Object* winWindow = nullptr;
    Object* itemNotice = nullptr;   // a task item or the loot was collected
    Object* donutButton = nullptr;  // eat button, while donuts are carried
    Object* keyNotice = nullptr;    // a key was collected
    Object* lockButton = nullptr;
    Object* hideButton = nullptr;
    Object* unhideButton = nullptr;
    Object* doorButton = nullptr;
    Button* pickButton = nullptr;
    Button* dropButton = nullptr;  // drop and throw
    Object* activateButton = nullptr;
    Object* deactivateButton = nullptr;
    Object* playControl4 = nullptr;
    Object* playControl5 = nullptr;
    Object* playControl6 = nullptr;
    Object* playControl7 = nullptr;
    TextLabel* donutCountText = nullptr;                // number of donuts carried
    ControlTypeScript* controlTypeScript = nullptr;     // found at start: on this object
    FirstPersonController* playerController = nullptr;  // found at start: on the player

    static constexpr float kFirstAdTime = 120;   // s of game time after the level starts
    static constexpr float kAdPeriod = 300;      // s of game time between later ones
    static constexpr float kStartPanelTime = 6;  // s before the start panel goes

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void OpenOptionsWindow();
    void CloseOptionsWindow();
    void OpenHelpWindow();
    void CloseHelpWindow();
    void OpenCurrentTasksWindow();
    void CloseTasks();
    void RestartGame();
    void ExitToMenu();
    void ContinueGame();
    void RateAppLink();
    // Called by name by the repeating timer: an interstitial unless AdsOff.
    void Show();
    // The interstitial request itself, with no AdsOff test of its own.
    void ShowCommercial();
    // Opens the pause window unless a window of the level is shown already. The window code calls
    // it when the game loses focus or is minimised during a level.
    void PauseGame();

  private:
    void interstitialUnlessAdsOff();
    void resumeUnlessPaused();
    bool pauseWindowOpen() const;  // options, help or tasks: game time stands still
    bool windowShown() const;      // any of those, or the win or game-over window
};

// The active scene's level interface pauses, if there is one (see UIController::PauseGame).
void pauseLevelOnFocusLoss(Engine& engine);

}  // namespace hm
