#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hm {

// Text from outside (a web page, a file) made safe for one log line: control characters,
// backslashes and bytes past ASCII are written as escapes (\n, \x1b, ...), so such text can
// neither end the line, forge another one nor drive a terminal, and an embedded NUL shows instead
// of cutting the line short. Longer text is cut at maxBytes, saying how long it was.
std::string escapedForLog(std::string_view text, std::size_t maxBytes = 256);

}  // namespace hm
