#pragma once

namespace hm {

class Registry;

// Registers the render components (MeshView, Camera, Light, SceneLighting) with their fields and
// operations.
void registerRenderTypes(Registry& registry);

}  // namespace hm
