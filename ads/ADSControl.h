#pragma once
#include <string>

#include "game/GameValues.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace hm {

class Registry;

// The game's one door to the ad service. The object holding it lives for the rest of the process
// once it starts: it initialises the service and runs the first remote switch check. The two
// requests and the switch are process-wide, so any scene can use them.
class ADSControl : public Component {
  public:
    // The remote status page (a build setting); its text switches interstitials.
    static std::string StatusPageUrl;
    // True: the menu, the loading screen and the level UI request no interstitial.
    static inline bool& AdsOff = hm::AdsOff;
    // The placement of the video shown when the player continues after a win.
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    // An interstitial if the default placement is ready; otherwise nothing. Returns at once.
    static void ShowSimpleAd();
    // The rewarded video if ready (its result is ignored), else an interstitial if that is ready,
    // else nothing. Returns at once.
    static void ShowRewardedVideo();
    // Fetches the status page and sets AdsOff from it: "off" switches interstitials off, other
    // readable text on; an empty or HTML answer leaves the switch alone. Start it on any component.
    static Routine RemoteAdSwitch();

    void onStart() override;
};

void registerAdsTypes(Registry& registry);

}  // namespace hm
