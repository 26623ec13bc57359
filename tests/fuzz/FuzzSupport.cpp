/*
 * Gives the fuzz targets their shared set-up: a scratch folder, whole-file writes and the
 * registration of the game's types and sounds. The folder and the registration hang on function
 * statics, so the first call does the work and later inputs reuse it.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/GameTypes.h"
#include "content/ContentScenes.h"
#include "platform/EngineTypes.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace hm::fuzz {

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hushmoor-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so path is copied from pattern only afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& scratchDirectory() {
    static Scratch scratch;
    return scratch.path;
}

void writeFile(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

void registerGameOnce() {
    static const bool done = [] {
        setLogToStderr(std::getenv("HM_FUZZ_LOG") != nullptr);
        registerEngineTypes();
        registerGameTypes();
        std::string error;
        loadGameSounds(defaultContentDirectory(), error);
        return true;
    }();
    (void)done;
}

}  // namespace hm::fuzz
