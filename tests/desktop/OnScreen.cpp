/*
 * Reads back from the X server what an SDL window really shows and how it presents itself to the
 * window manager. Both functions get the X display and window handle through SDL, and return their
 * result still empty when SDL gives none or runs on another window system. Pixels and icons alike
 * end up as RGBA bytes, whatever layout X delivered them in. The two share no state and can be
 * called in either order.
 */
#include "tests/desktop/OnScreen.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hm::testing_desktop {

Picture windowOnScreen(SDL_Window* window, int width, int height) {
    Picture p;
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before the query, so that it knows which struct
    // layout the caller was built with.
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
            // The shifts take the pixel as 0xRRGGBB: 0x336699 gives 51, 102, 153.
            out[0] = uint8_t(v >> 16);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v);
            out[3] = 255;
        }
    XDestroyImage(image);
    return p;
}

WindowIdentity windowIdentity(SDL_Window* window) {
    WindowIdentity id;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return id;
    Display* display = info.info.x11.display;
    XClassHint hint{};
    if (XGetClassHint(display, info.info.x11.window, &hint)) {
        id.className = hint.res_name ? hint.res_name : "";
        id.classClass = hint.res_class ? hint.res_class : "";
        // Xlib allocated both strings, so they are freed once the copies above are made.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom iconAtom = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, info.info.x11.window, iconAtom, 0, 1 << 22, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Sizes one after the other: width, height, then ARGB pixels, each in a long.
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long at = 0; at + 2 <= count;) {
            const unsigned long w = v[at], h = v[at + 1];
            // Ends the walk at an empty or cut-off entry, before any pixel past count is read. A
            // lone 16x16 icon needs 2 + 256 = 258 longs.
            if (w == 0 || h == 0 || at + 2 + w * h > count) break;
            // Only width is compared, so of two equally wide icons the first stays.
            if (int(w) > id.icon.width) {
                id.icon.width = int(w);
                id.icon.height = int(h);
                id.icon.rgba.resize(size_t(w * h) * 4);
                for (size_t i = 0; i < size_t(w * h); ++i) {
                    const unsigned long argb = v[at + 2 + i];
                    id.icon.rgba[i * 4 + 0] = uint8_t(argb >> 16);
                    id.icon.rgba[i * 4 + 1] = uint8_t(argb >> 8);
                    id.icon.rgba[i * 4 + 2] = uint8_t(argb);
                    id.icon.rgba[i * 4 + 3] = uint8_t(argb >> 24);
                }
            }
            at += 2 + w * h;
        }
    }
    // Stands outside the branch above because data in another format must be freed too.
    if (data) XFree(data);
    return id;
}

}  // namespace hm::testing_desktop
