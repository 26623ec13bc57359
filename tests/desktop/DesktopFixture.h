#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/Window.h"

namespace hm::testing_desktop {

// An engine with a real window and renderer. Skips only when no display can be opened at all;
// a display without GL ES 3.0 fails.
class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        // Video starts once for the whole run and stays up: starting and stopping it per test would
        // load and unload the GL driver each time, and what the driver keeps would show as leaks of
        // unknown code instead of the driver's.
        useWindowClass();
        static const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display to open a window on: " << SDL_GetError();
        WindowOptions options;
        options.width = 640;
        options.height = 360;
        options.vsync = false;
        std::string error;
        ASSERT_TRUE(window.open(options, error)) << error;
        renderer = std::make_unique<GlRenderer>();
        ASSERT_TRUE(renderer->initialize(error)) << error;
        renderer->setTargetSize(window.pixelWidth(), window.pixelHeight());
        engine.addSubsystem(renderer.get());
    }
    void TearDown() override {
        renderer.reset();
        window.close();
    }

    // Loads a scene built by the given function.
    template <class Build>
    void load(Build build) {
        engine.setBuildList({"test"});
        engine.setSceneFactory([build](const std::string&, Scene& s, std::string&) {
            build(s);
            return true;
        });
        std::string error;
        ASSERT_TRUE(engine.loadSceneNow("test", &error)) << error;
    }

    // Runs one frame and reads back what it drew.
    Picture frame() {
        engine.runFrame(1.0 / 60);
        Picture p;
        EXPECT_TRUE(renderer->readPixels(p));
        window.swap();
        return p;
    }

    // Keeps a picture to look at: beside the build when the tests run from CTest.
    static void keep(const Picture& p, const std::string& name) {
        const char* dir = std::getenv("HM_BUILD_DIR");
        std::filesystem::path folder = dir ? std::filesystem::path(dir) / "screenshots"
                                           : std::filesystem::temp_directory_path() / "hushmoor-screenshots";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string error;
        EXPECT_TRUE(writePng((folder / (name + ".png")).string(), p, error)) << error;
    }

    Engine engine;
    Window window;
    std::unique_ptr<GlRenderer> renderer;
};

}  // namespace hm::testing_desktop
