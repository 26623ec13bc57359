/*
 * Runs one Build over a scene file or a single template and tells success by whether the count of
 * diagnostics grew. buildScene() turns a scene name into a path and passes it to buildFile(), and
 * factory() wraps that as a callback that returns the problems as one text. In both kinds of build
 * finish() comes last, after the objects are made.
 */
#include "content/SceneBuilder.h"

#include "content/SceneBuild.h"
#include "platform/render/Shapes.h"

namespace hm {

using scene_build::Build;

SceneBuilder::SceneBuilder(std::string contentDirectory) : library_(std::move(contentDirectory)) {}

bool SceneBuilder::buildFile(const std::string& relativePath, Scene& into, ContentDiagnostics& diagnostics) {
    // The caller's diagnostics may already hold problems; with 2 before and 2 after, this build
    // succeeded.
    size_t before = diagnostics.count();
    library_.beginRound();
    {
        // The inner block ends the Build before the library drops what this round did not use.
        Build build(library_, into, diagnostics);
        build.sceneFile(relativePath, {}, 0);
        build.finish();
    }
    library_.forgetUnused();
    return diagnostics.count() == before;
}

bool SceneBuilder::buildScene(const std::string& sceneName, Scene& into, ContentDiagnostics& diagnostics) {
    const std::string path = scenePath(sceneName);
    if (!ContentLibrary::isSafeRelativePath(path)) {
        diagnostics.error(library_.displayName("scenes"), 0, "\"" + sceneName + "\" is not a scene name");
        return false;
    }
    return buildFile(path, into, diagnostics);
}

Object* SceneBuilder::buildTemplate(const std::string& name, Scene& into, ContentDiagnostics& diagnostics) {
    size_t before = diagnostics.count();
    Build build(library_, into, diagnostics);
    Object* root = build.templateRoot(name);
    build.finish();
    if (!root && diagnostics.count() == before)
        diagnostics.error(library_.displayName(templatePath(name)), 0, "the template was not built");
    return diagnostics.count() == before ? root : nullptr;
}

SceneFactory SceneBuilder::factory() {
    // Captures this, so the SceneBuilder has to outlive the factory it returns.
    return [this](const std::string& name, Scene& into, std::string& error) {
        // Shapes that the scene now ending does not hold go (and with them their buffers in the
        // renderer), so the shape cache holds two scenes' worth at most, not every scene played.
        trimShapeCache();
        ContentDiagnostics diagnostics;
        if (buildScene(name, into, diagnostics)) return true;
        error = std::to_string(diagnostics.count()) + " problem(s) in the scene's content:\n" +
                diagnostics.joined();
        return false;
    };
}

}  // namespace hm
