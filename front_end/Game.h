#pragma once
#include <string>

#include "platform/core/Engine.h"

namespace hm {

// Everything both programs do before the first frame: component types, process-wide values,
// the game's sound clips, the build's scene list and the factory that builds scenes from content
// files. False with a message when the content cannot be read at all.
bool setUpGame(Engine& engine, const std::string& contentDir, std::string& error);

}  // namespace hm
