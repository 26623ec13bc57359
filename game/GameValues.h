#pragma once
#include <cstdint>

namespace hm {

// The game's process-wide values: one each for the whole process, never stored, lost at exit.
// Level to load next; written by the main menu and the win window's continue, read by loading.
inline int32_t SelectedLevel = 0;
// 0 = swipe controls, 1 = joystick controls; written from "ContrType", read by the look code.
inline int32_t CurrentControlType = 0;
// True once the ad service starts, then set by every completed remote switch check.
inline bool AdsOff = false;
// The storey the player is on; never reset by a level load.
inline int32_t PlayerFloor = 1;
// True while the game is played with keys and mouse (or a gamepad) rather than the touch screen:
// the windowed game without --touch sets it, so the help describes the controls in use.
inline bool KeysAndMouse = false;

}  // namespace hm
