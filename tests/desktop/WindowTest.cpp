#include <gtest/gtest.h>

#include <string>

#include "platform/core/Object.h"
#include "platform/desktop/GlProgram.h"
#include "platform/render/Camera.h"
#include "platform/render/DemoRoom.h"
#include "tests/desktop/DesktopFixture.h"
#include "tests/desktop/OnScreen.h"

namespace hm {
namespace {

using testing_desktop::DesktopTest;
using testing_desktop::windowIdentity;
using testing_desktop::windowOnScreen;

class WindowModes : public DesktopTest {
  protected:
    // What the display server shows in the window is the frame drawn last, to the pixel.
    void expectShownAsDrawn(const std::string& which) {
        const Picture shown = windowOnScreen(window.handle(), window.pixelWidth(), window.pixelHeight());
        Picture drawn;
        ASSERT_TRUE(renderer->readPixels(drawn));
        ASSERT_EQ(shown.width, drawn.width) << which;
        ASSERT_EQ(shown.height, drawn.height) << which;
        EXPECT_EQ(differingShare(drawn, shown, 0), 0.0) << which;
    }
};

TEST_F(WindowModes, AThreadOfItsOwnShowsEveryFrameAsItWasDrawn) {
    std::string error;
    if (!window.presentOnThread(error)) GTEST_SKIP() << error;
    EXPECT_TRUE(window.presentsOnThread());
    renderer->setBeforeWindowDraw([this] { window.waitPresented(); });
    DemoRoom room;
    load([&room](Scene& s) { room = buildDemoRoom(s); });
    Object& eye = room.playerCamera->object();
    const uint64_t before = window.framesPresented();
    // The view turns every frame, so each frame differs from the last: a frame shown early (before
    // the rasteriser was done with it), late or twice would not be the one drawn. Nothing reads the
    // frame back before it is handed over, which would wait for the rasteriser itself; the picture
    // drawn is read once it is out (this display's swap leaves it in place).
    for (int i = 0; i < 12; ++i) {
        eye.setLocalRotation(eye.localRotation() * glm::angleAxis(glm::radians(4.0f), Vec3(0, 1, 0)));
        engine.runFrame(1.0 / 60);
        window.swap();
        window.waitPresented();
        expectShownAsDrawn("frame " + std::to_string(i));
    }
    EXPECT_EQ(window.framesPresented(), before + 12);

    // A window that changes size while frames are shown from the thread shows them at the new size.
    window.resize(800, 450);
    for (int i = 0; i < 300 && window.pixelWidth() != 800; ++i) {
        window.pollEvents();
        SDL_Delay(10);
    }
    ASSERT_EQ(window.pixelWidth(), 800);
    renderer->setTargetSize(window.pixelWidth(), window.pixelHeight());
    for (int i = 0; i < 2; ++i) {
        engine.runFrame(1.0 / 60);
        window.swap();
    }
    window.waitPresented();
    expectShownAsDrawn("resized");

    // A frame that takes the rasteriser long (a loop in every pixel) is shown only once it is done.
    const char* vertex = R"(#version 300 es
        void main() {
            vec2 corner = vec2(float(gl_VertexID % 2), float(gl_VertexID / 2));
            gl_Position = vec4(corner * 4.0 - 1.0, 0.0, 1.0);
        })";
    const char* fragment = R"(#version 300 es
        precision highp float;
        uniform int uSteps;
        out vec4 color;
        void main() {
            float x = gl_FragCoord.x;
            for (int i = 0; i < uSteps; ++i) x = fract(sin(x) * 43758.5453);
            color = vec4(1.0, step(2.0, x), 0.0, 1.0);  // x < 1: red
        })";
    GlProgram slow;
    ASSERT_TRUE(slow.build(vertex, fragment, error)) << error;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window.pixelWidth(), window.pixelHeight());
    glDisable(GL_BLEND);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.swap();
    window.waitPresented();
    slow.use();
    glUniform1i(slow.uniform("uSteps"), 3000);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    window.swap();
    window.waitPresented();
    const Picture red = windowOnScreen(window.handle(), window.pixelWidth(), window.pixelHeight());
    ASSERT_FALSE(red.rgba.empty());
    size_t notRed = 0;
    for (size_t i = 0; i < red.rgba.size(); i += 4)
        notRed += red.rgba[i] != 255 || red.rgba[i + 1] != 0 || red.rgba[i + 2] != 0;
    EXPECT_EQ(notRed, 0u) << "of " << red.rgba.size() / 4 << " pixels";
    glDeleteVertexArrays(1, &vao);

    // Closing with a frame handed over still shows it and ends the thread.
    engine.runFrame(1.0 / 60);
    window.swap();
    renderer.reset();
    window.close();
    EXPECT_FALSE(window.presentsOnThread());
}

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

// Desktops match the window to the launcher entry by its class and show the icon it offers.
TEST_F(DesktopTest, TheWindowCarriesTheGamesClassAndIcon) {
    const testing_desktop::WindowIdentity id = windowIdentity(window.handle());
    if (id.className.empty() && id.icon.width == 0) GTEST_SKIP() << "not an X11 display";
    EXPECT_EQ(id.className, "hushmoor");
    ASSERT_EQ(id.icon.width, 64);
    ASSERT_EQ(id.icon.height, 64);
    // The picture, not an empty square: opaque in the middle, see-through in the rounded corner.
    EXPECT_EQ(id.icon.pixel(32, 32)[3], 255);
    EXPECT_EQ(id.icon.pixel(0, 0)[3], 0);
    EXPECT_GT(measurePicture(id.icon).distinctColors, 20);
}

}  // namespace
}  // namespace hm
