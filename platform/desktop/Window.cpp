#include "platform/desktop/Window.h"

namespace hm {

Window::~Window() {
    close();
}

bool Window::open(const WindowOptions& options, std::string& error) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    ownsVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    fullscreen_ = options.fullscreen;
    windowedWidth_ = options.width;
    windowedHeight_ = options.height;
    setVsync(options.vsync);
    focused_ = !options.hidden;
    minimized_ = false;
    closeRequested_ = false;
    refreshSize();
    resized_ = true;
    return true;
}

void Window::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

void Window::refreshSize() {
    if (!window_) return;
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &width_, &height_);
    if (pw != pixelWidth_ || ph != pixelHeight_) resized_ = true;
    pixelWidth_ = pw;
    pixelHeight_ = ph;
}

bool Window::takeResized() {
    bool was = resized_;
    resized_ = false;
    return was;
}

void Window::pollEvents(const std::function<void(const SDL_Event&)>& handler) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != SDL_GetWindowID(window_)) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        closeRequested_ = true;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        refreshSize();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        minimized_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        minimized_ = false;
                        refreshSize();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
        if (handler) handler(e);
    }
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::setFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    if (on) {
        windowedWidth_ = width_;
        windowedHeight_ = height_;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        fullscreen_ = on;
        // Not every window manager gives the old size back by itself.
        if (!on && windowedWidth_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    }
    refreshSize();
}

void Window::setVsync(bool on) {
    // Adaptive sync first where the driver has it, plain vsync otherwise.
    if (on) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    vsync_ = on;
}

void Window::resize(int width, int height) {
    if (!window_ || fullscreen_) return;
    SDL_SetWindowSize(window_, width, height);
    refreshSize();
}

}  // namespace hm
