#pragma once
#include <string_view>

namespace hm {

// Floats as text that reads back to the same bits, in any locale: the shortest such decimal text
// ("4.9", "-0", "1e-45", "inf", "nan"). At most 32 characters are written.
char* writeFloat(char* first, char* last, float value);
// The whole of text as a float, in the form writeFloat writes (no blanks, no leading '+').
bool readFloat(std::string_view text, float& value);

// The same without the standard library's float conversions, which some libraries lack (the
// browser toolchain's libc++ 13); the functions above use these there.
char* writeFloatPortable(char* first, char* last, float value);
bool readFloatPortable(std::string_view text, float& value);

}  // namespace hm
