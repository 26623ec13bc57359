#pragma once
#include <string>
#include <vector>

#include "content/ContentDiagnostics.h"
#include "content/ContentLibrary.h"

namespace hm {

class Engine;

// The installed data folder, or this source tree's content/ for a program in the build directory.
std::string defaultContentDirectory();

// The build's scenes in order, from build.toml (scenes = ["Logo", "MainMenu", ...]).
bool readBuildList(ContentLibrary& library, std::vector<std::string>& scenes,
                   ContentDiagnostics& diagnostics);

// Sets the engine's build list from build.toml and a scene factory that builds each scene from its
// file on every load. False (engine unchanged, the reasons logged) when build.toml is unusable.
bool installContentScenes(Engine& engine, const std::string& contentDirectory);

// Builds every scene of the build list, and every template, into throwaway scenes. Appends one
// "file:line: text" message per problem (a listed scene without a file is one); true when none.
bool checkAllContent(const std::string& contentDirectory, std::vector<std::string>& messages);

}  // namespace hm
