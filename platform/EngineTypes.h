#pragma once

namespace hm {

// Registers every engine component type (colliders, bodies, mover, agent, animation, audio,
// cameras, lights, meshes, widgets, touch controls) with the one registry. Safe to call again.
void registerEngineTypes();

}  // namespace hm
