#pragma once
#include <string>

namespace hm {

// Registers every component type a scene of the game may hold: the engine's and the game's own.
// Safe to call again.
void registerGameTypes();

// Registers the game's process-wide values (game/GameValues.h) with the process-value table,
// by their names without '$', and their start values.
void defineGameValues();

// Renders the game's sound clips from contentDir/sounds.toml once per process (scene data names
// them). False with the problems in error when the recipes cannot be read.
bool loadGameSounds(const std::string& contentDir, std::string& error);

}  // namespace hm
