#pragma once
#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hm {

// Names the class of the windows to come, which desktops match to the launcher entry (its
// StartupWMClass) and its icon. SDL reads it when its video starts: call it before that. A class
// the user set in the environment is kept.
void useWindowClass(const char* name = "hushmoor");

struct WindowOptions {
    std::string title = "Hushmoor";
    int width = 1280;  // window size in screen coordinates (points on a high-DPI display)
    int height = 720;
    bool fullscreen = false;  // desktop-sized borderless fullscreen
    bool vsync = true;
    bool hidden = false;  // tests draw without showing the window
};

// The game's window and its OpenGL ES 3.0 context. The window's own framebuffer has colour only:
// the scene is drawn into a target of its own and copied over, the interface goes on top. Tracks
// what the app must react to: size in pixels (which differs from the window size on high-DPI
// screens), fullscreen, focus lost and minimised (so the game can pause), and the close request.
// Keys are the app's: it binds F11 to toggleFullscreen().
class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window with a current GL context. False with a message when no display or no
    // GL ES 3.0 context can be had.
    bool open(const WindowOptions& options, std::string& error);
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // Handles all pending events. The window's own (resize, focus, minimise, close) are dealt with
    // first; then each event, those included, goes to handler when there is one.
    void pollEvents(const std::function<void(const SDL_Event&)>& handler = {});
    // Shows the frame just drawn. While presenting on a thread it hands the frame over and returns
    // at once: the next frame may be drawn off screen meanwhile, but waitPresented() must come before
    // anything draws into the window again.
    void swap();
    // Moves presenting to a thread of its own, with a second context that shares this one's objects
    // and is current to the same window: the frame's wait for the rasteriser and the display
    // server's copy of the picture then overlap the next frame's work. Only where the window system
    // lets two contexts share a window (GLX); false with the reason otherwise, and presenting stays
    // on the calling thread. close() ends the thread.
    bool presentOnThread(std::string& error);
    bool presentsOnThread() const { return presenter_.joinable(); }
    // Blocks until every frame handed over has been shown (at once when presenting inline).
    void waitPresented();
    uint64_t framesPresented() const;

    int pixelWidth() const { return pixelWidth_; }  // drawable size in pixels
    int pixelHeight() const { return pixelHeight_; }
    int width() const { return width_; }  // window size in screen coordinates
    int height() const { return height_; }
    // Pixels per screen coordinate: mouse positions are in screen coordinates, multiply by this
    // to get drawable pixels.
    float pixelScale() const { return width_ > 0 ? float(pixelWidth_) / float(width_) : 1.0f; }

    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    bool vsync() const { return vsync_; }
    void setVsync(bool on);
    void resize(int width, int height);  // window size in screen coordinates, when windowed

    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    // Focus lost or minimised: the game should pause and may stop drawing.
    bool shouldPause() const { return !focused_ || minimized_; }
    bool closeRequested() const { return closeRequested_; }
    void clearCloseRequest() { closeRequested_ = false; }
    // The drawable size changed since the last call (the renderer reads this once per frame).
    bool takeResized();

    SDL_Window* handle() const { return window_; }

  private:
    void refreshSize();
    void present();
    void stopPresenting();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // Presenting on a thread: the frame handed over is a fence in the drawing context's commands.
    SDL_GLContext presentContext_ = nullptr;
    std::thread presenter_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    void* pendingFence_ = nullptr;
    uint64_t handed_ = 0, presented_ = 0;
    bool stopping_ = false;
    std::atomic<int> swapInterval_{0};
    bool ownsVideo_ = false;
    int pixelWidth_ = 0, pixelHeight_ = 0, width_ = 0, height_ = 0;
    int windowedWidth_ = 0, windowedHeight_ = 0;  // to return to from fullscreen
    bool fullscreen_ = false, vsync_ = true, focused_ = true, minimized_ = false;
    bool closeRequested_ = false, resized_ = false;
};

}  // namespace hm
