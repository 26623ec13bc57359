#pragma once

namespace hm {

class Registry;

// Registers the component types the content builder itself puts into scenes.
void registerContentTypes(Registry& registry);

}  // namespace hm
