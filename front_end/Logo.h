#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace hm {

class Registry;

// Shows the logo until the application has run 180 frames (counted from the process start, not
// the scene's), then loads "MainMenu".
class Logo : public Component {
  public:
    static constexpr uint64_t kLastLogoFrame = 180;  // frames the logo stays before the menu loads
    void onStart() override;

  private:
    Routine waitForFrame();
};

// Loads "MainMenu" 2.8 s of game time after it is created.
class MainMenuLoad : public Component {
  public:
    static constexpr float kDelay = 2.8f;  // s before the main menu loads
    void onCreate() override;

  private:
    friend void registerFrontEndTypes(Registry&);
    // Called by name, by the scheduled call set up at creation.
    void LoadMainMenu();
};

}  // namespace hm
