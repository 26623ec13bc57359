#pragma once
#include <SDL2/SDL.h>

#include "platform/desktop/Screenshot.h"

namespace hm::testing_desktop {

// What the display server shows in the window now, top row first; empty when it cannot be read
// (a window system other than X11). Its own file: X11's headers define names that clash.
Picture windowOnScreen(SDL_Window* window, int width, int height);

}  // namespace hm::testing_desktop
