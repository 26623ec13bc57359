#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "front_end/FrontEndServices.h"
#include "game/GameValues.h"
#include "platform/ads/AdService.h"
#include "platform/app/OpenUrl.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/web/WebPolling.h"
#include "platform/web/WebRequest.h"
#include "platform/widgets/Button.h"

namespace hm::test {

constexpr double kFrame = 1.0 / 60.0;

// A fresh process state for each test: an empty preference store, the process-wide values at
// their start values, a test ad service, a web transport without the network that answers only
// what the test sets, an address opener that remembers, and an engine whose scenes are built by
// functions the test gives by name (any name in the build list without one is an empty scene).
class FrontEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerGameTypes();
        defineGameValues();
        ProcessValues::global().resetAll();
        Random::global().seed(7);
        setPreferences(nullptr);
        auto ads = std::make_unique<TestAdService>();
        this->ads = ads.get();
        setAdService(std::move(ads));
        auto web = std::make_unique<CannedWebTransport>();
        this->web = web.get();
        WebClient::instance().setTransport(std::move(web));
        auto opener = std::make_unique<RecordingAddressOpener>();
        this->opener = opener.get();
        setAddressOpener(std::move(opener));
        setLogToStderr(false);
        clearLoggedLines();
        engine.setBuildList(buildList);
        engine.setSceneFactory([this](const std::string& name, Scene& s, std::string& error) {
            ++built[name];
            auto it = scenes.find(name);
            if (it != scenes.end()) it->second(s);
            return true;
        });
    }
    void TearDown() override {
        setAdService(nullptr);
        setAddressOpener(nullptr);
        WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
        setLogToStderr(true);
    }

    void setBuildList(std::vector<std::string> names) {
        buildList = names;
        engine.setBuildList(std::move(names));
    }
    bool load(const std::string& name) { return engine.loadSceneNow(name); }
    void frames(int n) {
        for (int i = 0; i < n && !engine.quitRequested(); ++i) engine.runFrame(kFrame);
    }
    // Frames until this much game time has passed at the current time scale (real time when it is 0).
    void seconds(double s) { frames(int(s / kFrame + 0.5)); }
    std::string scene() const { return engine.activeSceneName(); }
    // How often the default placement was shown.
    int interstitials() const {
        int n = 0;
        for (auto& p : ads->shownPlacements()) n += p.empty() ? 1 : 0;
        return n;
    }
    // An ad network with everything ready.
    void adsReady(bool interstitial = true, bool rewarded = true) {
        ads->initialize("test");
        ads->setReady("", interstitial);
        ads->setReady("rewardedVideo", rewarded);
    }

    Engine engine;
    WebPolling webPolling{engine};
    std::vector<std::string> buildList{"Logo", "MainMenu", "Loading", "1", "7", "15"};
    std::map<std::string, std::function<void(Scene&)>> scenes;
    std::map<std::string, int> built;
    TestAdService* ads = nullptr;
    CannedWebTransport* web = nullptr;
    RecordingAddressOpener* opener = nullptr;
};

// A button on a new object, with plain child objects named as given (marks, labels).
inline Button* makeButton(Scene& s, const std::string& name, Object* parent,
                          std::vector<std::string> children = {}) {
    Object* o = s.createObject(name, parent);
    for (auto& c : children) s.createObject(c, o);
    return o->addComponent<Button>();
}

inline bool shown(const Object* o) {
    return o && !o->removed() && o->activeInHierarchy();
}
// The child's own shown flag (its window may be hidden as a whole).
inline bool shownChild(const Button* b, size_t i) {
    const Object* c = b ? b->object().child(i) : nullptr;
    return c && !c->removed() && c->activeSelf();
}

}  // namespace hm::test
