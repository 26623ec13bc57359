#include <gtest/gtest.h>

#include "front_end/Logo.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

class LogoTest : public FrontEndTest {
  protected:
    void withLogo(bool logo, bool timer) {
        scenes["Logo"] = [logo, timer](Scene& s) {
            Object* o = s.createObject("Boot");
            if (logo) o->addComponent<Logo>();
            if (timer) o->addComponent<MainMenuLoad>();
        };
    }
    // Frames until the scene is the menu; the frame count of the process when it became so.
    uint64_t frameOfMenu(int limit = 1000) {
        for (int i = 0; i < limit && scene() != "MainMenu"; ++i) frames(1);
        return engine.clock().frameCount();
    }
};

TEST_F(LogoTest, TheLogoLeavesAfterFrame180OfTheProcess) {
    withLogo(true, false);
    ASSERT_TRUE(load("Logo"));
    EXPECT_EQ(frameOfMenu(), 180u);
    EXPECT_EQ(built["MainMenu"], 1);
}

TEST_F(LogoTest, ASlowStartLeavesTheLogoInItsFirstFrame) {
    withLogo(true, false);
    frames(200);  // frames the process ran before the first scene was up
    ASSERT_TRUE(load("Logo"));
    frames(1);
    EXPECT_EQ(scene(), "MainMenu");
}

TEST_F(LogoTest, TheTimerLeavesAfter2Point8SecondsOfGameTime) {
    withLogo(false, true);
    ASSERT_TRUE(load("Logo"));
    EXPECT_EQ(frameOfMenu(), 168u);  // 2.8 s at 60 frames a second
    // Game time, not real time: at half speed it takes twice as many frames.
    ASSERT_TRUE(load("Logo"));
    engine.clock().setTimeScale(0.5f);
    const uint64_t start = engine.clock().frameCount();
    EXPECT_EQ(frameOfMenu() - start, 336u);
}

TEST_F(LogoTest, WithBothTheTimerComesFirstAtSixtyFramesASecond) {
    withLogo(true, true);
    ASSERT_TRUE(load("Logo"));
    EXPECT_EQ(frameOfMenu(), 168u);
    frames(100);  // past frame 180: the logo went with its scene and asks for nothing more
    EXPECT_EQ(built["MainMenu"], 1);
}

TEST_F(LogoTest, WithBothTheFrameCountComesFirstWhenTimeRunsSlow) {
    withLogo(true, true);
    engine.clock().setTimeScale(0.5f);
    ASSERT_TRUE(load("Logo"));
    EXPECT_EQ(frameOfMenu(), 180u);
    frames(400);  // past the timer's 2.8 s: it went with its scene
    EXPECT_EQ(built["MainMenu"], 1);
    EXPECT_EQ(scene(), "MainMenu");
}

}  // namespace
}  // namespace hm::test
