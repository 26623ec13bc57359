#include "platform/desktop/Window.h"

#include <GLES3/gl3.h>
#include <dlfcn.h>

#include <cstdlib>
#include <span>

#include "platform/desktop/Screenshot.h"

namespace hm {

// The game's icon as PNG bytes, built in from its picture by the build.
extern const std::span<const unsigned char> kWindowIconPng;

namespace {

// Task bars and window switchers show it; without it they show a generic one. A page has its
// own icon.
void setWindowIcon([[maybe_unused]] SDL_Window* window) {
#ifndef __EMSCRIPTEN__
    Picture icon;
    std::string error;
    if (!decodePng(kWindowIconPng, icon, error)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
#endif
}

}  // namespace

void useWindowClass(const char* name) {
    ::setenv("SDL_VIDEO_X11_WMCLASS", name, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", name, 0);
}

Window::~Window() {
    close();
}

bool Window::open(const WindowOptions& options, std::string& error) {
    close();
    useWindowClass();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    ownsVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Nothing is drawn into the window with a depth test (see the class comment): a depth buffer
    // the size of the screen would only take memory.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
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
    setWindowIcon(window_);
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
    stopPresenting();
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

namespace {

// Whether the calling thread's current context is a GLX one: SDL loads the GL libraries itself,
// so ask the one that is already loaded, if any.
bool currentContextIsGlx() {
    void* glx = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glx) return false;
    using GetCurrent = void* (*)();
    auto current = reinterpret_cast<GetCurrent>(dlsym(glx, "glXGetCurrentContext"));
    const bool yes = current && current() != nullptr;
    dlclose(glx);
    return yes;
}

}  // namespace

bool Window::presentOnThread(std::string& error) {
    if (presenter_.joinable()) return true;
    if (!window_ || !context_) {
        error = "no window";
        return false;
    }
    // EGL lets a window be current to one context at a time; GLX lets several draw to it, and
    // its swap shows what any of them drew.
    if (!currentContextIsGlx()) {
        error = "the window system does not let a second context show this window's frames";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    presentContext_ = SDL_GL_CreateContext(window_);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating it made it current here; the drawing context goes back.
    SDL_GL_MakeCurrent(window_, context_);
    if (!presentContext_) {
        error = std::string("no second context: ") + SDL_GetError();
        return false;
    }
    swapInterval_ = vsync_ ? -1 : 0;
    bool started = false, ok = false;
    std::string reason;
    presenter_ = std::thread([this, &started, &ok, &reason] {
        const bool current = SDL_GL_MakeCurrent(window_, presentContext_) == 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ok = current;
            if (!current) reason = SDL_GetError();
            started = true;
        }
        changed_.notify_all();
        if (current)
            present();
        else
            SDL_TLSCleanup();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started; });
    lock.unlock();
    if (!ok) {
        presenter_.join();
        SDL_GL_DeleteContext(presentContext_);
        presentContext_ = nullptr;
        error = "the second context cannot be made current: " + reason;
        return false;
    }
    return true;
}

void Window::present() {
    int interval = -1;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || pendingFence_; });
        if (!pendingFence_) break;
        GLsync fence = static_cast<GLsync>(pendingFence_);
        pendingFence_ = nullptr;
        lock.unlock();
        // The swap takes the window's back buffer as it is: first the drawing context's commands
        // must have been carried out. (A wait that fails has nothing left to wait for.)
        while (glClientWaitSync(fence, 0, 1'000'000'000) == GL_TIMEOUT_EXPIRED) {
        }
        glDeleteSync(fence);
        if (const int wanted = swapInterval_; wanted != interval) {
            if (SDL_GL_SetSwapInterval(wanted) != 0 && wanted < 0) SDL_GL_SetSwapInterval(1);
            interval = wanted;
        }
        SDL_GL_SwapWindow(window_);
        lock.lock();
        ++presented_;
        changed_.notify_all();
    }
    lock.unlock();
    SDL_GL_MakeCurrent(window_, nullptr);
    // SDL keeps the current context per thread; a thread it did not start must free that itself.
    SDL_TLSCleanup();
}

void Window::stopPresenting() {
    if (!presenter_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The frame handed over last is still shown before the thread ends.
    presenter_.join();
    stopping_ = false;
    SDL_GL_DeleteContext(presentContext_);
    presentContext_ = nullptr;
    if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::waitPresented() {
    if (!presenter_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return presented_ == handed_; });
}

uint64_t Window::framesPresented() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return presented_;
}

void Window::swap() {
    if (!window_) return;
    if (!presenter_.joinable()) {
        SDL_GL_SwapWindow(window_);
        std::lock_guard<std::mutex> lock(mutex_);
        handed_ = ++presented_;
        return;
    }
    // One frame in flight: the renderer has already waited before drawing into the window.
    waitPresented();
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingFence_ = fence;
        ++handed_;
    }
    changed_.notify_all();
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
    vsync_ = on;
    if (presenter_.joinable()) {
        // The presenting context swaps: it takes the interval before its next swap.
        swapInterval_ = on ? -1 : 0;
        return;
    }
    // Adaptive sync first where the driver has it, plain vsync otherwise.
    if (on) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
}

void Window::resize(int width, int height) {
    if (!window_ || fullscreen_) return;
    SDL_SetWindowSize(window_, width, height);
    refreshSize();
}

}  // namespace hm
