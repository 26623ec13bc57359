// The scene builder and the template builder over one file of content: the input is built as a
// scene file (its includes and templates may name the game's own) and as a template.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "platform/core/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A content folder whose shared pieces and templates are the game's, beside the input's file.
const std::string& contentFolder() {
    static const std::string root = [] {
        namespace fs = std::filesystem;
        const fs::path game = hm::defaultContentDirectory();
        const fs::path folder = fs::path(hm::fuzz::scratchDirectory()) / "content";
        fs::create_directories(folder / "scenes");
        fs::create_directories(folder / "templates");
        fs::create_directory_symlink(game / "shared", folder / "shared");
        for (const auto& entry : fs::directory_iterator(game / "templates"))
            fs::create_symlink(entry.path(), folder / "templates" / entry.path().filename());
        return folder.string();
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hm::fuzz::registerGameOnce();
    const std::string& root = contentFolder();
    hm::fuzz::writeFile(root + "/scenes/Fuzz.toml", hm::fuzz::text(data, size));
    hm::fuzz::writeFile(root + "/templates/fuzz_input.toml", hm::fuzz::text(data, size));
    // A builder of its own each time: a parsed file is kept by its time of change, which two
    // inputs written within one tick of the clock may share.
    hm::SceneBuilder builder(root);
    {
        hm::Scene scene("Fuzz", 3);
        hm::ContentDiagnostics diagnostics;
        builder.buildScene("Fuzz", scene, diagnostics);
        if (std::getenv("HM_FUZZ_LOG"))
            for (auto& m : diagnostics.messages()) std::fprintf(stderr, "%s\n", m.format().c_str());
    }
    {
        hm::Scene scene("Fuzz", 3);
        hm::ContentDiagnostics diagnostics;
        builder.buildTemplate("fuzz_input", scene, diagnostics);
    }
    return 0;
}
