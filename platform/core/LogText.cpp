/*
 * Turns arbitrary bytes into printable ASCII in one pass, one input byte at a time.
 */
#include "platform/core/LogText.h"

#include <algorithm>

namespace hm {

std::string escapedForLog(std::string_view text, std::size_t maxBytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 8);
    // The limit counts input bytes; as one byte can become four characters, the result may be
    // longer than maxBytes.
    for (std::size_t i = 0; i < text.size() && i < maxBytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += char(c);
                } else {
                    out += "\\x";
                    // The high four bits give the first digit, the low four the second: byte 233
                    // is 14 and 9, written \xe9.
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
        }
    }
    if (text.size() > maxBytes) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace hm
