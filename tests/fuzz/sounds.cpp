// The sound recipe reader and the synthesizer behind it.
#include "platform/audio/SoundRecipes.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hm::fuzz::registerGameOnce();  // the log off stderr
    hm::SoundLibrary library;
    library.loadText(hm::fuzz::text(data, size), "fuzz.toml");
    return 0;
}
