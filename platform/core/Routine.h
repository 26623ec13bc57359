#pragma once
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/core/Coroutine.h"

namespace hm {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Seconds, Frame, Condition } kind = Kind::None;
    double untilGameTime = 0;           // Seconds: resume once scaled game time reaches this
    uint64_t afterFrame = 0;            // Frame: resume in a later frame than this one
    std::function<bool()> condition;    // Condition: resume once this is true
};

// A timed routine: a coroutine whose first step runs inside the call that makes it.
// Hand it to Component::startRoutine, which owns it from then on.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

// Waits this many seconds of scaled game time (stands still at time scale 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until the next frame's routine phase.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until the condition holds, looked at once per frame (web requests use it). Name it
// before awaiting it: `WaitUntil done{[r] { return r->isDone(); }}; co_await done;`. GCC 12
// mishandles a closure that lives in a co_await temporary (it is destroyed twice), so awaiting
// a temporary does not compile.
struct WaitUntil {
    std::function<bool()> condition;

    struct Awaiter {
        const std::function<bool()>* condition;  // the named WaitUntil outlives the wait
        bool await_ready() const { return (*condition)(); }
        void await_suspend(Routine::Handle h) const;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const& { return Awaiter{&condition}; }
    void operator co_await() const&& = delete;
};

// Names one started routine so it can be stopped.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace hm
