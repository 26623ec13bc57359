/*
 * Hands an address to SDL to open, and logs SDL's reason when that fails.
 */
#include "platform/desktop/SdlAddressOpener.h"

#include <SDL2/SDL.h>

#include "platform/core/Log.h"

namespace hm {

bool SdlAddressOpener::open(const std::string& address) {
    if (SDL_OpenURL(address.c_str()) == 0) return true;
    logLine(std::string("Open address failed: ") + SDL_GetError());
    return false;
}

}  // namespace hm
