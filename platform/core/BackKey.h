#pragma once

namespace hm {

// What the back key does where a phone would leave the game. A phone's back key leaves at once;
// on a desktop, Escape and a gamepad's B are pressed to go back a step far more often than to
// quit, so there the logo skips to the main menu and the main menu asks before quitting.
#ifdef HM_PHONE_BACK_KEY
inline constexpr bool kBackKeyAsksBeforeQuitting = false;
#else
inline constexpr bool kBackKeyAsksBeforeQuitting = true;
#endif

}  // namespace hm
