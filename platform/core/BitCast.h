#pragma once
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif

namespace hm {

// std::bit_cast where the library has it; the compiler's own builtin (which std::bit_cast wraps in
// every library that has it) where it does not yet, as in the browser toolchain's libc++ 13.
template <class To, class From>
constexpr To bitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

}  // namespace hm
