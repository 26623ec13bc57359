#include <gtest/gtest.h>

#include "ads/ADSControl.h"
#include "game/BuildSettings.h"
#include "platform/widgets/TextLabel.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// Any component can run the switch check; this one only owns it.
struct CheckRunner : Component {
    void onStart() override { startRoutine(ADSControl::RemoteAdSwitch()); }
};

class AdsTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        scenes["1"] = [](Scene& s) { s.createObject("Check")->addComponent<CheckRunner>(); };
        scenes["Logo"] = [](Scene& s) { s.createObject("AdService")->addComponent<ADSControl>(); };
    }
    // Runs one check against this answer; the log lines it wrote.
    std::vector<std::string> check(long status, const std::string& body) {
        web->setResponse(ADSControl::StatusPageUrl, status, body);
        clearLoggedLines();
        EXPECT_TRUE(load("1"));
        frames(3);
        return loggedLines();
    }
};

TEST_F(AdsTest, ThePageSwitchesInterstitialsOnlyWithReadableText) {
    struct Case {
        std::string body;
        bool before;
        bool after;
        bool breaks;
        std::string logged;  // as the log shows the body
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"off", false, true, false, "off"},
        {"on", true, false, false, "on"},
        {"OFF", true, false, false, "OFF"},
        {"Off", true, false, false, "Off"},
        {"off\n", true, false, false, "off\\n"},
        {" off", true, false, false, " off"},
        {"", true, true, true, ""},
        {"", false, false, true, ""},
        {"<!DOCTYPE html><html><body>off</body></html>", true, true, true,
         "<!DOCTYPE html><html><body>off</body></html>"},
        {"<!doctype html><html></html>", false, false, true, "<!doctype html><html></html>"},
        // Only the two spellings are caught: a mixed one reads as text that is not "off".
        {"<!DocType html><html></html>", true, false, false, "<!DocType html><html></html>"},
        // The whole body counts, and shows whole in one line: a NUL neither makes it "off" nor
        // cuts it short, extra lines and terminal escapes stay inside it.
        {"off\0"s, true, false, false, "off\\x00"},
        {"off\0on"s, false, false, false, "off\\x00on"},
        {"on\nAds are off\r\x1b[2K", true, false, false, "on\\nAds are off\\r\\x1b[2K"},
    };
    for (const Case& c : cases) {
        AdsOff = c.before;
        std::vector<std::string> lines = check(200, c.body);
        EXPECT_EQ(AdsOff, c.after) << "\"" << c.logged << "\"";
        std::vector<std::string> expected = {"Started", c.logged, c.breaks ? "Break" : c.logged};
        EXPECT_EQ(lines, expected) << "\"" << c.logged << "\"";
    }
}

TEST_F(AdsTest, AFailedRequestIsAnEmptyAnswer) {
    for (bool before : {false, true}) {
        AdsOff = before;
        // No answer set: the transport fails the request, as without a network.
        clearLoggedLines();
        ASSERT_TRUE(load("1"));
        frames(3);
        EXPECT_EQ(AdsOff, before);
        EXPECT_EQ(loggedLines(), (std::vector<std::string>{"Started", "", "Break"}));
    }
    // An error status is no answer either, whatever its page says.
    AdsOff = true;
    EXPECT_EQ(check(404, "on"), (std::vector<std::string>{"Started", "", "Break"}));
    EXPECT_TRUE(AdsOff);
}

TEST_F(AdsTest, TheCheckWaitsForTheAnswerAndEndsWithItsOwner) {
    web->setResponse(ADSControl::StatusPageUrl, 200, "off");
    web->setHeld(true);
    ASSERT_TRUE(load("1"));
    frames(10);
    EXPECT_FALSE(AdsOff);
    EXPECT_EQ(loggedLines().back(), "Started");
    // The scene goes before the answer comes: nothing is written when it does.
    ASSERT_TRUE(load("7"));
    web->setHeld(false);
    frames(3);
    EXPECT_FALSE(AdsOff);
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);
}

TEST_F(AdsTest, OfTwoChecksTheLastToFinishDecides) {
    AdsOff = false;
    web->setResponse(ADSControl::StatusPageUrl, 200, "off");
    ASSERT_TRUE(load("1"));
    web->setHeld(true);
    // A second runner starts while the first waits; its answer will be "on".
    engine.scene()->createObject("Second")->addComponent<CheckRunner>();
    frames(1);
    web->setResponse(ADSControl::StatusPageUrl, 200, "on");
    web->setHeld(false);
    frames(2);
    EXPECT_FALSE(AdsOff);
    EXPECT_EQ(web->requestedUrls().size(), 2u);
}

TEST_F(AdsTest, TheServiceObjectStaysSwitchesAdsOffAndInitialisesOnce) {
    web->setHeld(true);
    web->setResponse(ADSControl::StatusPageUrl, 200, "on");
    ASSERT_TRUE(load("Logo"));
    EXPECT_FALSE(AdsOff);
    frames(1);
    EXPECT_TRUE(AdsOff);  // from the start on, until the page says otherwise
    ASSERT_EQ(ads->calls().size(), 1u);
    EXPECT_EQ(ads->calls()[0].kind, TestAdService::Call::Kind::Initialize);
    EXPECT_EQ(ads->calls()[0].argument, std::string(BuildSettings::kAdGameId));
    EXPECT_EQ(web->requestedUrls(), std::vector<std::string>{ADSControl::StatusPageUrl});

    ASSERT_TRUE(load("MainMenu"));
    Object* service = engine.scene()->find("AdService");
    ASSERT_NE(service, nullptr);
    frames(1);
    ASSERT_TRUE(load("Loading"));
    EXPECT_EQ(engine.scene()->find("AdService"), service);
    web->setHeld(false);
    frames(2);
    EXPECT_FALSE(AdsOff);  // its check outlived two scene loads
    EXPECT_EQ(ads->calls().size(), 1u);
}

TEST_F(AdsTest, TheRequestsShowOnlyWhatIsReady) {
    struct Case {
        bool initialised, interstitial, rewarded;
        std::vector<std::string> simple, video;  // what each request shows
    };
    const Case cases[] = {
        {true, true, true, {""}, {"rewardedVideo"}},
        {true, true, false, {""}, {""}},
        {true, false, true, {}, {"rewardedVideo"}},
        {true, false, false, {}, {}},
        // Before the service object starts, nothing is ready.
        {false, true, true, {}, {}},
    };
    for (const Case& c : cases) {
        auto service = std::make_unique<TestAdService>();
        TestAdService* s = service.get();
        setAdService(std::move(service));
        if (c.initialised) s->initialize("1");
        s->setReady("", c.interstitial);
        s->setReady("rewardedVideo", c.rewarded);
        ADSControl::ShowSimpleAd();
        EXPECT_EQ(s->shownPlacements(), c.simple);
        s->clearCalls();
        ADSControl::ShowRewardedVideo();
        EXPECT_EQ(s->shownPlacements(), c.video);
        // The video goes with a handler; every result of it is fine.
        if (!c.video.empty() && c.video[0] == "rewardedVideo") {
            EXPECT_TRUE(s->calls().back().withHandler);
            EXPECT_TRUE(s->finishShown(AdResult::Failed));
        }
    }
}

TEST_F(AdsTest, TheDesktopHasNoAdsUnlessItsDemoIsOn) {
    scenes["7"] = [](Scene& s) { s.createObject("Room"); };
    ASSERT_TRUE(load("7"));
    DesktopAdService plain;
    plain.initialize("1");
    EXPECT_FALSE(plain.isReady());
    EXPECT_FALSE(plain.isReady("rewardedVideo"));
    AdResult result = AdResult::Finished;
    plain.show("rewardedVideo", [&](AdResult r) { result = r; });
    EXPECT_EQ(result, AdResult::Failed);
    EXPECT_EQ(engine.scene()->find(DesktopAdService::kPanelName), nullptr);

    DesktopAdService demo(true);
    EXPECT_FALSE(demo.isReady());
    demo.initialize("1");
    EXPECT_TRUE(demo.isReady());
    bool finished = false;
    demo.show("rewardedVideo", [&](AdResult r) { finished = r == AdResult::Finished; });
    Object* panel = engine.scene()->find(DesktopAdService::kPanelName);
    ASSERT_NE(panel, nullptr);
    // A scene load behind it (a restart) keeps it up.
    ASSERT_TRUE(load("1"));
    EXPECT_EQ(engine.scene()->find(DesktopAdService::kPanelName), panel);
    Object* close = panel->findChild("Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->getComponent<Button>()->click());
    EXPECT_TRUE(finished);
    frames(1);
    EXPECT_EQ(engine.scene()->find(DesktopAdService::kPanelName), nullptr);
}

TEST_F(AdsTest, OnlyPlainHttpsAddressesReachTheSystem) {
    const char* refused[] = {
        "http://store.example.com/store/apps/details?id=x",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "https://store.example.com/a b",
        "https://store.example.com/a\nb",
        "https://user:secret@store.example.com/",
        "--help",
        "",
    };
    for (const char* address : refused) EXPECT_FALSE(openAddress(address)) << address;
    EXPECT_TRUE(opener->opened().empty());
    EXPECT_TRUE(openAddress("https://store.example.com/store/apps/details?id=com.example.hushmoor"));
    EXPECT_EQ(opener->opened(), std::vector<std::string>{
                                    "https://store.example.com/store/apps/details?id=com.example.hushmoor"});
    EXPECT_EQ(BuildSettings::storeDetailsPageUrl(), opener->opened()[0]);
    std::string reason;
    EXPECT_TRUE(isOpenableAddress(std::string(BuildSettings::kDeveloperPageUrl), reason)) << reason;
    EXPECT_TRUE(isOpenableAddress(ADSControl::StatusPageUrl, reason)) << reason;
}

}  // namespace
}  // namespace hm::test
