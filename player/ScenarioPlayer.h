#pragma once
#include <string>

namespace hm {

class Engine;

// Scenario commands that move the player as a tester would, through the scene's real physics.
// TARGET is an object name (the nearest to the player when several match), "tag:TAG" or a path.
// Each returns an empty text when done, else what stopped it.

// Into the target's trigger volume when it carries one (the enter event then comes from physics on
// the next step); otherwise onto the walkable floor nearest to the target within 1.5 m, with a
// clear line to it, facing it.
std::string goTo(Engine& engine, const std::string& target);

// Turns the player (yaw) and the camera (pitch) so the screen-centre ray passes through the
// target's centre; the look targets turn with them, so the next frame's look does not undo it.
std::string aim(Engine& engine, const std::string& target);

}  // namespace hm
