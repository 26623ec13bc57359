/*
 * Plays the loading screen frame by frame until a level or the main menu replaces it, checking the
 * bar's steps, the interstitial, the hints, the music volume and the way back after a failed load.
 * The fixture's scene function rebuilds the screen at each load of "Loading" and refills the
 * loader, bar and music pointers, so the tests read them only while that scene is up. BarWatcher
 * hands the late update of a frame to the fixture's watch function, where a test can record what
 * that frame did.
 */
#include <gtest/gtest.h>

#include <set>

#include "front_end/LoadGame.h"
#include "game/SettingsKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/widgets/Image.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// Looks at the bar after the frame's routines, so the last step is seen in the frame it happens.
struct BarWatcher : Component {
    // Has to be set before the first late update, since calling an empty std::function throws.
    std::function<void()> watch;
    void onLateUpdate() override { watch(); }
};

class LoadingTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        scenes["Loading"] = [this](Scene& s) {
            Object* o = s.createObject("Loader");
            music = o->addComponent<AudioSource>();
            bar = s.createObject("Bar")->addComponent<Image>();
            bar->setFillAmount(0.5f);  // whatever the scene says, the screen starts empty
            loader = o->addComponent<LoadGame>();
            loader->progressBar = bar;
            for (int i = 0; i < 5; ++i) loader->hints.push_back(s.createObject("Hint" + std::to_string(i)));
            // Looks up the fixture's watch at each call, so a test can set or clear it after the
            // scene is built.
            s.createObject("Watcher")->addComponent<BarWatcher>()->watch = [this] {
                if (watch) watch();
            };
        };
    }
    int shownHints() const {
        int n = 0;
        for (Object* h : loader->hints) n += shown(h) ? 1 : 0;
        return n;
    }

    std::function<void()> watch;
    LoadGame* loader = nullptr;
    Image* bar = nullptr;
    AudioSource* music = nullptr;
};

TEST_F(LoadingTest, TheBarFillsInFiveToSevenStepsAndTheLevelFollowsAtOnce) {
    adsReady();
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Random::global().seed(seed);
        SelectedLevel = 7;
        ads->clearCalls();
        ASSERT_TRUE(load("Loading"));
        EXPECT_EQ(bar->fillAmount(), 0.0f);
        EXPECT_FALSE(loader->adShown);
        const int loadsBefore = built["7"];
        std::vector<float> steps;
        std::vector<double> times;
        float last = 0;
        const double start = engine.clock().gameTime();
        int adAtStep = -1;
        bool loadAsked = false;
        watch = [&] {
            if (bar->fillAmount() != last) {
                steps.push_back(bar->fillAmount() - last);
                times.push_back(engine.clock().gameTime() - start);
                last = bar->fillAmount();
                // The current step is already in the list, so this counts from 1.
                if (interstitials() == 1 && adAtStep < 0) adAtStep = int(steps.size());
                // The step that fills the bar asks for the level in the same frame.
                EXPECT_EQ(engine.loadPending(), last >= 0.99f);
            }
            loadAsked = loadAsked || engine.loadPending();
        };
        while (scene() == "Loading" && engine.clock().gameTime() - start < 30) frames(1);
        // The function holds references to this pass's locals and must not run once they are gone.
        watch = nullptr;
        EXPECT_TRUE(loadAsked);
        ASSERT_EQ(scene(), "7") << "seed " << seed;
        EXPECT_EQ(built["7"], loadsBefore + 1);
        // Four steps of at most 0.22 reach only 0.88, so a fifth is needed; seven of at least 0.15
        // make 1.05, so an eighth never is.
        ASSERT_GE(steps.size(), 5u);
        ASSERT_LE(steps.size(), 7u);
        EXPECT_LE(last, 1.0f);
        EXPECT_GE(last, 0.99f);
        // Every wait is 0.9 to 2.9 s and every step but a last, cut-off one 0.15 to 0.22.
        double previous = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_GE(times[i] - previous, 0.9 - kFrame) << i;
            EXPECT_LE(times[i] - previous, 2.9 + kFrame) << i;
            previous = times[i];
            // The last step is cut off at a full bar: from 0.88 only 0.12 is left. The small
            // tolerance covers the rounding of subtracted floats.
            if (i + 1 < steps.size()) {
                EXPECT_GE(steps[i], 0.15f - 1e-5f);
                EXPECT_LE(steps[i], 0.22f + 1e-5f);
            }
        }
        // One interstitial, on the step that passes 60 %: the third or the fourth.
        EXPECT_EQ(interstitials(), 1);
        // Two steps reach 0.44 at most, three between 0.45 and 0.66, and four at least 0.60.
        EXPECT_TRUE(adAtStep == 3 || adAtStep == 4) << adAtStep;
    }
}

TEST_F(LoadingTest, NoInterstitialWhileAdsAreOffAndOneOnceTheyComeOn) {
    adsReady();
    AdsOff = true;
    SelectedLevel = 1;
    ASSERT_TRUE(load("Loading"));
    while (bar->fillAmount() < 0.8f) frames(1);
    EXPECT_EQ(interstitials(), 0);
    EXPECT_FALSE(loader->adShown);
    // Switched on while the screen is still up: asked for at the next step.
    AdsOff = false;
    // Needs a step still to come after 0.8; SetUp's fixed seed keeps the random draws the same
    // from run to run.
    const float before = bar->fillAmount();
    while (scene() == "Loading" && bar->fillAmount() == before) frames(1);
    EXPECT_EQ(interstitials(), 1);
    while (scene() == "Loading") frames(1);
    EXPECT_EQ(interstitials(), 1);
    EXPECT_EQ(scene(), "1");
}

TEST_F(LoadingTest, WithAdsOffThroughoutNothingIsAskedFor) {
    adsReady();
    AdsOff = true;
    SelectedLevel = 15;
    ASSERT_TRUE(load("Loading"));
    while (scene() == "Loading") frames(1);
    EXPECT_EQ(scene(), "15");
    // Looks at the whole list, because interstitials() counts the default placement only.
    EXPECT_TRUE(ads->shownPlacements().empty());
}

TEST_F(LoadingTest, OneHintChosenAfreshEachTime) {
    std::set<std::string> chosen;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(load("Loading"));
        EXPECT_EQ(shownHints(), 1);
        for (Object* h : loader->hints)
            if (shown(h)) chosen.insert(h->name());
        // A second choice on the same screen has to hide the first hint, or two would show.
        loader->ShowHint();
        EXPECT_EQ(shownHints(), 1);
    }
    EXPECT_GE(chosen.size(), 3u);
}

TEST_F(LoadingTest, TheMusicFollowsTheStoredVolume) {
    preferences().setInt(SettingsKeys::kFirstTimeInGame, 1);
    // Zero is a stored volume like any other and must not be taken for a missing one.
    for (float volume : {0.35f, 0.0f}) {
        preferences().setFloat(SettingsKeys::kMusicVolume, volume);
        ASSERT_TRUE(load("Loading"));
        EXPECT_EQ(loader->musicSource, music);
        EXPECT_FLOAT_EQ(music->volume, volume);
    }
}

TEST_F(LoadingTest, ALevelThatCannotBeLoadedLeadsBackToTheMainMenuWithOneLine) {
    // Level 3's file is broken; 42 is in no build.
    setBuildList({"Logo", "MainMenu", "Loading", "3"});
    engine.setSceneFactory([this](const std::string& name, Scene& s, std::string& error) {
        ++built[name];
        // The comma expression fills in the error, then returns false to fail the build.
        if (name == "3") return error = "3.toml:7: a broken door", false;
        auto it = scenes.find(name);
        if (it != scenes.end()) it->second(s);
        return true;
    });
    for (int level : {3, 42}) {
        SCOPED_TRACE(level);
        SelectedLevel = level;
        ASSERT_TRUE(load("Loading"));
        clearLoggedLines();
        // Long enough for the slowest bar: seven waits of 2.9 s are 20.3 s.
        seconds(25);
        EXPECT_EQ(scene(), "MainMenu");
        EXPECT_EQ(SelectedLevel, level);
        int lines = 0;
        for (const std::string& line : loggedLines()) lines += line.find("back to the main menu") != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
}

}  // namespace
}  // namespace hm::test
