#pragma once
#include <cstddef>
#include <string>

namespace hm {

enum class FileReadResult { ok, missing, unreadable };

// Reads a whole regular file of at most maxBytes into text. Anything else (a named pipe, a
// device, a directory) is refused without waiting on it: the file is opened non-blocking and
// checked before a byte is read. On failure, reason says why in a few words.
FileReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                               std::string& reason);

}  // namespace hm
