#include "tests/desktop/OnScreen.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hm::testing_desktop {

Picture windowOnScreen(SDL_Window* window, int width, int height) {
    Picture p;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return p;
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = image->width;
    p.height = image->height;
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned long v = XGetPixel(image, x, y);
            uint8_t* out = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
            out[0] = uint8_t(v >> 16);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v);
            out[3] = 255;
        }
    XDestroyImage(image);
    return p;
}

}  // namespace hm::testing_desktop
