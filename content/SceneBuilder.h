#pragma once
#include <memory>
#include <string>

#include "content/ContentDiagnostics.h"
#include "content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace hm {

// Turns scene files of the content folder into objects. Component types are made and their
// fields set only through the reflection registry, so the builder knows no game type by name.
// Parsed files are kept (until they change on disk, or a scene is built without them); objects
// are made anew on every build.
class SceneBuilder {
  public:
    explicit SceneBuilder(std::string contentDirectory);

    ContentLibrary& library() { return library_; }

    // Builds scenes/<sceneName>.toml into an empty scene. False when anything is wrong; every
    // problem is then in diagnostics and the half-built scene must be thrown away.
    bool buildScene(const std::string& sceneName, Scene& into, ContentDiagnostics& diagnostics);
    // The same for any scene-shaped file, by its path inside the content folder.
    bool buildFile(const std::string& relativePath, Scene& into, ContentDiagnostics& diagnostics);
    // One template (templates/<name>.toml) as a new root object of `into`; null on any problem.
    Object* buildTemplate(const std::string& name, Scene& into, ContentDiagnostics& diagnostics);

    // A scene factory for the engine that builds from the files on every load. It refers to this
    // builder, which must outlive the engine's use of it (installContentScenes arranges that).
    SceneFactory factory();

    static std::string scenePath(const std::string& sceneName) { return "scenes/" + sceneName + ".toml"; }
    static std::string templatePath(const std::string& name) { return "templates/" + name + ".toml"; }

  private:
    ContentLibrary library_;
};

}  // namespace hm
