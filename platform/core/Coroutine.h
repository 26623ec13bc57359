#pragma once
// The coroutine library types under one name: the standard header where the library has it, the
// experimental header where it does not yet (the browser toolchain's libc++ 13).
#if __has_include(<coroutine>)
#include <coroutine>
namespace hm::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace hm::coro
#else
#include <experimental/coroutine>
namespace hm::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace hm::coro
#endif
