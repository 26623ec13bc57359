/*
 * Connects the content folder to the engine, and checks it as a whole. readBuildList turns
 * build.toml into a list of scene names; installContentScenes hands that list and a SceneBuilder's
 * factory to the engine, while checkAllContent builds the listed scenes and the templates just to
 * gather their problems. Both go through the builder's own library, so build.toml and the scene
 * files share one cache.
 */
#include "content/ContentScenes.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "content/SceneBuilder.h"
#include "content/TomlRead.h"
#include "platform/app/ProgramPaths.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace hm {

std::string defaultContentDirectory() {
    std::string found = findContentDirectory();
    // Named even when missing, so the error says where the data should have been.
    return found.empty() ? installedDataDirectory() : found;
}

bool readBuildList(ContentLibrary& library, std::vector<std::string>& scenes,
                   ContentDiagnostics& diagnostics) {
    // The caller's diagnostics may already hold messages, so success is judged by whether the
    // count grew during this call.
    const size_t before = diagnostics.count();
    const std::string file = library.displayName("build.toml");
    auto table = library.load("build.toml", diagnostics);
    if (!table) return false;
    // An unknown key makes the call fail in the end, but the names are still checked so their
    // problems are reported too.
    for (auto&& [key, node] : *table)
        if (key.str() != "scenes")
            diagnostics.error(
                file, toml_read::lineOf(node),
                "unknown key \"" + std::string(key.str()) + "\" (build.toml lists scenes = [...])");
    const toml::node* list = table->get("scenes");
    const toml::array* names = list ? list->as_array() : nullptr;
    if (!names) {
        diagnostics.error(file, list ? toml_read::lineOf(*list) : 0,
                          "build.toml needs scenes = [\"Logo\", ...]");
        return false;
    }
    // Names gather here first, so a failure leaves the caller's list as it was. An empty array
    // passes and gives an empty list.
    std::vector<std::string> out;
    for (auto& n : *names) {
        auto* s = n.as_string();
        // The null test must come first, as the others read the string. isSafeRelativePath()
        // accepts "a/b", so the slash is refused separately.
        if (!s || !ContentLibrary::isSafeRelativePath(s->get()) || s->get().find('/') != std::string::npos) {
            diagnostics.error(
                file, toml_read::lineOf(n),
                "a scene name is a plain name such as \"MainMenu\", not " + toml_read::describe(n));
            continue;
        }
        if (std::find(out.begin(), out.end(), s->get()) != out.end()) {
            diagnostics.error(file, toml_read::lineOf(n), "scene \"" + s->get() + "\" is listed twice");
            continue;
        }
        out.push_back(s->get());
    }
    if (diagnostics.count() != before) return false;
    scenes = std::move(out);
    return true;
}

bool installContentScenes(Engine& engine, const std::string& contentDirectory) {
    auto builder = std::make_shared<SceneBuilder>(contentDirectory);
    ContentDiagnostics diagnostics;
    std::vector<std::string> scenes;
    if (!readBuildList(builder->library(), scenes, diagnostics)) {
        for (auto& m : diagnostics.messages()) logLine(m.format());
        return false;
    }
    engine.setBuildList(std::move(scenes));
    // The factory owns the builder, so its parsed files live as long as the engine uses it.
    SceneFactory build = builder->factory();
    engine.setSceneFactory([builder, build](const std::string& name, Scene& into, std::string& error) {
        return build(name, into, error);
    });
    return true;
}

bool checkAllContent(const std::string& contentDirectory, std::vector<std::string>& messages) {
    SceneBuilder builder(contentDirectory);
    ContentDiagnostics diagnostics;
    std::vector<std::string> scenes;
    // An unusable build list skips the scenes, but the templates below are still checked.
    if (readBuildList(builder.library(), scenes, diagnostics)) {
        for (size_t i = 0; i < scenes.size(); ++i) {
            const std::string path = SceneBuilder::scenePath(scenes[i]);
            if (!builder.library().exists(path)) {
                diagnostics.error(builder.library().displayName(path), 0,
                                  "scene \"" + scenes[i] + "\" is in build.toml but has no file");
                continue;
            }
            // A fresh scene for each name, numbered by its place in the list, so nothing carries
            // over from the scene before.
            Scene scratch(scenes[i], int(i));
            builder.buildScene(scenes[i], scratch, diagnostics);
        }
    }
    // Templates too, so one no scene uses yet is still checked.
    namespace fs = std::filesystem;
    // With an error code, a missing folder simply yields no names instead of throwing, so content
    // without templates can pass.
    std::error_code ec;
    fs::path folder = fs::path(contentDirectory) / "templates";
    std::vector<std::string> names;
    if (fs::is_directory(folder, ec))
        for (auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".toml")
                names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the messages in the same order from run to
    // run.
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
        // Scenes of the build list count from 0, so -1 marks a scratch scene outside it.
        Scene scratch("template " + name, -1);
        builder.buildTemplate(name, scratch, diagnostics);
    }
    diagnostics.appendFormatted(messages);
    // Judged by this call's own diagnostics, since messages may have held entries before.
    return diagnostics.empty();
}

}  // namespace hm
