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
};

}  // namespace hm
