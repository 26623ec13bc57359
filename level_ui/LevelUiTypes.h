#pragma once

namespace hm {

class Registry;

// The level interface record and controller, the level music, the minimap camera and the back-key
// components, with their scene fields and operations.
void registerLevelUiTypes(Registry& registry);

}  // namespace hm
