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
    // References, all set by the level interface's file (shared/level_ui.toml).
    // The options window's sliders.
    Slider* sensitivitySlider = nullptr;  // look sensitivity
    Slider* volumeSlider = nullptr;       // effects volume
    Slider* musicVolumeSlider = nullptr;  // music volume
    // Meters shown in play.
    Slider* staminaSlider = nullptr;      // stamina, 0..1
    Object* staminaBar = nullptr;         // holds the stamina display
    Slider* throwPowerSlider = nullptr;   // throw charge, 0..2.3
    TextLabel* donutCountText = nullptr;  // number of donuts carried
    // Windows and panels.
    Object* optionsWindow = nullptr;   // the pause window; opening it stops game time
    Object* tasksWindow = nullptr;     // the level's tasks; stops game time while open
    Object* helpWindow = nullptr;      // stops game time while open
    Object* startPanel = nullptr;      // shown as the level starts
    Object* gameOverWindow = nullptr;  // shown once the player is caught
    Object* winWindow = nullptr;       // shown once the level is won
    // Notices and the buttons offered while something can be done.
    Object* itemNotice = nullptr;        // a task item or the loot was collected
    Object* keyNotice = nullptr;         // a key was collected
    Object* donutButton = nullptr;       // eat button, while donuts are carried
    Object* lockButton = nullptr;        // open the padlock under the aim
    Object* doorButton = nullptr;        // open or close the door under the aim
    Button* pickButton = nullptr;        // take the item under the aim
    Button* dropButton = nullptr;        // drop and throw
    Object* hideButton = nullptr;        // while in a hiding place's trigger
    Object* unhideButton = nullptr;      // while hidden
    Object* activateButton = nullptr;    // by the level's object with its item: ActivateObject
    Object* deactivateButton = nullptr;  // by the level's object with its item: DisActivateObject
    // Play controls, hidden by hiding, winning and losing (which ones: the player controller).
    // In the shared layout: 1 move stick, 2 run button, 3 crosshair, 4 minimap, 5 look
    // controls, 6 pause and help buttons, 7 tasks button.
    Object* playControl1 = nullptr;
    Object* playControl2 = nullptr;
    Object* playControl3 = nullptr;
    Object* playControl4 = nullptr;
    Object* playControl5 = nullptr;
    Object* playControl6 = nullptr;
    Object* playControl7 = nullptr;
    // The level's arrival, copied when the interface is created.
    Object* spawnTemplate = nullptr;  // copied into the scene when the level UI is created
    Object* spawnPoint = nullptr;     // position and rotation of that copy

    // References found at start.
    ControlTypeScript* controlTypeScript = nullptr;     // on this object
    FirstPersonController* playerController = nullptr;  // on the player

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
