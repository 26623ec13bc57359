#pragma once
#include <string>

#include "platform/core/Component.h"

namespace hm {

// The device's back key is the virtual key "escape".

// Ends the application in every frame the back key is held down (also the first frame of a scene
// entered with the key still held), and loads a scene chosen in the scene data on a button.
class MenuButton : public Component {
  public:
    std::string sceneName;  // the scene ButtonClick loads

    void onUpdate() override;
    void ButtonClick();
};

// Loads "SchoolSceneMenu" when the back key goes down in this frame (a press begun before the
// scene started does not count).
class SceneExit : public Component {
  public:
    static constexpr const char* kExitScene = "SchoolSceneMenu";
    void onUpdate() override;
};

}  // namespace hm
