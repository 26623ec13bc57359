#pragma once
// Shared by the fuzz targets. Each target defines LLVMFuzzerTestOneInput; built with libFuzzer it
// is fuzzed (tools/fuzz), built with FuzzReplay.cpp it runs each file of its corpus once (the
// suite's fuzz.* tests), so an input that once crashed stays fixed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hm::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own, removed when it ends.
const std::string& scratchDirectory();

// Writes text to path (whole, replacing what was there).
void writeFile(const std::string& path, std::string_view text);

// The game's component types, layers and sound clips, registered once, and the log kept off
// stderr, so content can name them and a run is not drowned in its messages.
void registerGameOnce();

}  // namespace hm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
