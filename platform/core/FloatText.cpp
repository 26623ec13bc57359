#include "platform/core/FloatText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/BitCast.h"

namespace hm {

char* writeFloatPortable(char* first, char* last, float value) {
    char text[40];
    if (std::isnan(value)) {
        std::strcpy(text, std::signbit(value) ? "-nan" : "nan");
    } else if (std::isinf(value)) {
        std::strcpy(text, value < 0 ? "-inf" : "inf");
    } else {
        // The fewest significant digits that read back (nine always do), then written plainly or
        // with an exponent, whichever is shorter, plain on a tie: the standard's shortest form.
        char scientific[40];
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
            if (bitCast<unsigned>(std::strtof(scientific, nullptr)) == bitCast<unsigned>(value)) break;
        }
        const char* p = scientific;
        std::string sign = *p == '-' ? (++p, "-") : "";
        std::string digits;
        for (; *p != 'e'; ++p)
            if (*p != '.') digits += *p;
        const int exponent = std::atoi(p + 1);
        const int count = int(digits.size());
        std::string plain;
        if (exponent >= count - 1) {
            // A whole number is written with all its digits, exact, as the standard's form does.
            char whole[48];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(value)));
            plain = whole;
        } else if (exponent >= 0)
            plain = digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
        else
            plain = "0." + std::string(size_t(-exponent - 1), '0') + digits;
        const std::string fixed = sign + plain;
        std::strcpy(text, fixed.size() <= std::strlen(scientific) ? fixed.c_str() : scientific);
    }
    const size_t length = std::min(std::strlen(text), size_t(last - first));
    std::memcpy(first, text, length);
    return first + length;
}

bool readFloatPortable(std::string_view text, float& value) {
    // strtof would skip blanks and take a '+', a hexadecimal form and a decimal comma under some
    // locales: only the plain decimal form (and inf and nan) is read.
    if (text.empty() || text.size() > 64 || text[0] == '+') return false;
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' ||
              c == 'E' || c == 'i' || c == 'n' || c == 'f' || c == 'a'))
            return false;
    const std::string copy(text);
    if (copy == "inf" || copy == "-inf" || copy == "nan" || copy == "-nan") {
        value = copy == "inf" ? HUGE_VALF : copy == "-inf" ? -HUGE_VALF : copy == "nan" ? NAN : -NAN;
        return true;
    }
    // Digits must stand next to the point: strtof takes ".e5"-like remnants as far as it can.
    if (copy.find_first_of("0123456789") == std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const float read = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    // Too large for a float, or so small it rounds to zero: out of range, as the standard reader says.
    if (errno == ERANGE && (std::isinf(read) || read == 0)) return false;
    value = read;
    return true;
}

#if defined(__cpp_lib_to_chars)
char* writeFloat(char* first, char* last, float value) {
    return std::to_chars(first, last, value).ptr;
}

bool readFloat(std::string_view text, float& value) {
    float read = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    value = read;
    return true;
}
#else
char* writeFloat(char* first, char* last, float value) {
    return writeFloatPortable(first, last, value);
}

bool readFloat(std::string_view text, float& value) {
    return readFloatPortable(text, value);
}
#endif

}  // namespace hm
