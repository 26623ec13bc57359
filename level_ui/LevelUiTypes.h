#pragma once

namespace hm {

class Registry;

// The level interface record, the level music and the minimap camera, with their scene fields.
void registerLevelUiTypes(Registry& registry);

}  // namespace hm
