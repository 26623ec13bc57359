#pragma once
#include <string>

#include "platform/core/Math.h"

namespace hm {

class Engine;

// The bot's hands: the same inputs a player has. Movement and look go through the virtual axes
// (the look as swipe pixels or stick deflection, whichever scheme the player chose), run through
// the run button, jump through the "Jump" key, and every offer through its on-screen button,
// clicked the way the scenario runner's click does.
class BotControls {
  public:
    explicit BotControls(Engine& engine) : engine_(engine) {}

    // Movement stick: x strafes right, y walks forward; each -1..1. Held until changed.
    void setMove(const Vec2& axes);
    // Turns the view by these degrees during the next frame (yaw right, pitch up), as a mouse
    // swipe of the matching length would. False when the look sensitivity is 0 (no look at all).
    bool turn(float yawDegrees, float pitchDegrees);
    // Holds or lets go of the on-screen run button.
    void setRun(bool held);
    bool running() const { return running_; }
    // One press of the jump key (down this frame, up the next).
    void jump();
    // Clicks a shown, interactable button named by a scenario path ("Canvas:UIController.doorButton",
    // "Canvas/TasksButton"). Empty on success, else why nothing happened.
    std::string click(const std::string& path);
    // Presses and holds, or lets go of, a shown button (the throw button charges while held).
    bool hold(const std::string& path);
    bool release(const std::string& path);
    // Call once before each frame: releases last frame's key presses.
    void beforeFrame();
    // Lets go of everything (level over).
    void releaseAll();

  private:
    Engine& engine_;
    bool running_ = false;
    bool jumpDown_ = false;
};

}  // namespace hm
