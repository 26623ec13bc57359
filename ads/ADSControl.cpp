#include "ads/ADSControl.h"

#include <memory>

#include "game/BuildSettings.h"
#include "platform/ads/AdService.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/core/Reflection.h"
#include "platform/web/WebRequest.h"

namespace hm {

std::string ADSControl::StatusPageUrl{BuildSettings::kStatusPageUrl};

void ADSControl::ShowSimpleAd() {
    AdService& ads = adService();
    if (ads.isReady()) ads.show();
}

void ADSControl::ShowRewardedVideo() {
    AdService& ads = adService();
    if (ads.isReady(kRewardedPlacement)) {
        // Nothing is granted for watching, so every result is the same to us.
        ads.show(kRewardedPlacement, [](AdResult) {});
    } else {
        ShowSimpleAd();
    }
}

Routine ADSControl::RemoteAdSwitch() {
    // Held by this routine's frame only: however the routine ends (also when its owner goes with
    // its scene), the request is released with it.
    std::shared_ptr<WebRequest> request = WebRequest::get(StatusPageUrl);
    logLine("Started");
    WaitUntil finished{[request] { return request->isDone(); }};
    co_await finished;
    // An error status or a failed transfer counts as no answer: a host's error page must not
    // switch anything.
    const std::string body = request->succeeded() ? request->text() : std::string();
    // The page is outside text: escaped, it stays one line of the log, NULs and all.
    logLine(escapedForLog(body));
    if (!request->isDone()) co_return;
    if (body.empty() || body.find("!DOCTYPE") != std::string::npos ||
        body.find("!doctype") != std::string::npos) {
        logLine("Break");
        co_return;
    }
    // The whole body, as received: "off" followed by anything (a NUL too) is not "off".
    AdsOff = body == "off";
    logLine(escapedForLog(body));
}

void ADSControl::onStart() {
    engine().keepAcrossLoads(object());
    AdsOff = true;
    adService().initialize(std::string(BuildSettings::kAdGameId));
    startRoutine(RemoteAdSwitch());
}

void registerAdsTypes(Registry& registry) {
    // No fields: the switch and the requests belong to the process.
    registry.add<ADSControl>("ADSControl");
}

}  // namespace hm
