#pragma once
#include <SDL2/SDL.h>

#include <functional>
#include <string>

namespace hm {

struct WindowOptions {
    std::string title = "Hushmoor";
    int width = 1280;  // window size in screen coordinates (points on a high-DPI display)
    int height = 720;
    bool fullscreen = false;  // desktop-sized borderless fullscreen
    bool vsync = true;
    bool hidden = false;  // tests draw without showing the window
};

// The game's window and its OpenGL ES 3.0 context. Tracks what the app must react to: size in
// pixels (which differs from the window size on high-DPI screens), fullscreen, focus lost and
// minimised (so the game can pause), and the close request. Keys are the app's: it binds F11 to
// toggleFullscreen().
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
    // Shows the frame just drawn.
    void swap();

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

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool ownsVideo_ = false;
    int pixelWidth_ = 0, pixelHeight_ = 0, width_ = 0, height_ = 0;
    int windowedWidth_ = 0, windowedHeight_ = 0;  // to return to from fullscreen
    bool fullscreen_ = false, vsync_ = true, focused_ = true, minimized_ = false;
    bool closeRequested_ = false, resized_ = false;
};

}  // namespace hm
