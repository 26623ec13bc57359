#include <gtest/gtest.h>

#include "tests/desktop/DesktopFixture.h"

namespace hm {
namespace {

using testing_desktop::DesktopTest;

class WindowModes : public DesktopTest {};

TEST_F(WindowModes, FullscreenCoversTheDisplayAndGivesTheWindowBack) {
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    window.takeResized();
    window.setFullscreen(true);
    // The display server answers in its own time; a loaded machine may take a few rounds.
    auto settle = [this](auto done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            window.pollEvents();
            SDL_Delay(10);
        }
        window.pollEvents();
    };
    settle([&] { return window.width() == display.w && window.height() == display.h; });
    EXPECT_TRUE(window.fullscreen());
    EXPECT_EQ(window.width(), display.w);
    EXPECT_EQ(window.height(), display.h);
    EXPECT_TRUE(window.takeResized());
    renderer->setTargetSize(window.pixelWidth(), window.pixelHeight());
    load([](Scene&) {});
    Picture full = frame();
    EXPECT_EQ(full.width, window.pixelWidth());

    window.toggleFullscreen();
    settle([&] { return window.width() == 640 && window.height() == 360; });
    EXPECT_FALSE(window.fullscreen());
    EXPECT_EQ(window.width(), 640);
    EXPECT_EQ(window.height(), 360);
}

}  // namespace
}  // namespace hm
