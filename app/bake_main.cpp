// hushmoor-bake: builds every level of the build list as the game does and keeps each level's
// navigation mesh in a folder, which the build ships beside the content. A level loaded the
// first time then takes its mesh from there instead of building it; a mesh is only ever taken
// for exactly the geometry it was built from, so a level changed since is built as before.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/Game.h"
#include "platform/app/CommandLine.h"
#include "platform/app/ProgramPaths.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/web/WebRequest.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::string contentDir;
    std::vector<std::string> operands;
    hm::CommandLine cli("hushmoor-bake", "[--content DIR] OUT_DIR",
                        "Builds the navigation mesh of every scene of the build list into OUT_DIR,\n"
                        "replacing the meshes there. A scene that does not build is named and passed over.");
    cli.text("--content", "DIR", "scene data folder (default: the installed data, or the source tree's content/)",
             contentDir);
    cli.operands(operands);
    if (auto exitCode = cli.parse(argc, argv)) return *exitCode;
    if (operands.size() != 1 || operands[0].empty()) {
        std::fprintf(stderr, "hushmoor-bake: name one folder to bake into\n");
        return 2;
    }
    if (contentDir.empty()) contentDir = hm::findContentDirectory();
    if (contentDir.empty()) {
        std::fprintf(stderr, "hushmoor-bake: no game data; name the folder with --content DIR\n");
        return 2;
    }
    const fs::path out = operands[0];
    std::error_code failed;
    fs::create_directories(out, failed);
    if (failed) {
        std::fprintf(stderr, "hushmoor-bake: cannot make %s: %s\n", out.c_str(), failed.message().c_str());
        return 2;
    }
    // Only this bake's meshes stay: those of levels since changed would never be read again.
    for (const auto& entry : fs::directory_iterator(out, failed))
        if (entry.path().filename().string().rfind("navmesh-", 0) == 0) fs::remove(entry.path(), failed);

    hm::setLogToStderr(false);
    hm::WebClient::instance().setTransport(std::make_unique<hm::CannedWebTransport>());
    hm::setNavMeshCacheDirectory(out.string());
    hm::Engine engine;
    std::string error;
    auto services = hm::setUpGame(engine, contentDir, error);
    if (!services) {
        std::fprintf(stderr, "hushmoor-bake: %s\n", error.c_str());
        return 2;
    }
    int baked = 0;
    const std::vector<std::string> scenes = engine.buildList();
    for (const std::string& name : scenes) {
        // As the game loads it: the scene, then its first frame, where the enemy asks for the mesh.
        // A scene that does not build is the content checks' to report; the game builds its mesh
        // when it loads, if it ever does.
        if (!engine.loadSceneNow(name, &error)) {
            std::fprintf(stderr, "hushmoor-bake: scene %s not baked: %s\n", name.c_str(), error.c_str());
            continue;
        }
        engine.runFrame(1.0 / 60.0);
        hm::NavSurface* surface = hm::findNavSurface(*engine.scene());
        if (surface && surface->mesh()) ++baked;
    }
    std::printf("hushmoor-bake: %d navigation meshes of %zu scenes in %s\n", baked, scenes.size(), out.c_str());
    return 0;
}
