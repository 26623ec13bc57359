#pragma once
#include <SDL2/SDL.h>

#include <string>

#include "platform/desktop/Screenshot.h"

namespace hm::testing_desktop {

// What the display server shows in the window now, top row first; empty when it cannot be read
// (a window system other than X11). Its own file: X11's headers define names that clash.
Picture windowOnScreen(SDL_Window* window, int width, int height);

// What the window tells the window manager: its class (WM_CLASS, name and class) and the icon it
// offers (_NET_WM_ICON, the largest size given). Empty when they are not set or cannot be read.
struct WindowIdentity {
    std::string className, classClass;
    Picture icon;
};
WindowIdentity windowIdentity(SDL_Window* window);

}  // namespace hm::testing_desktop
