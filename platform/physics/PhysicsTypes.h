#pragma once

namespace hm {

class Registry;

// Colliders, rigid bodies and the capsule mover, with the fields scene data may set.
void registerPhysicsTypes(Registry& registry);

}  // namespace hm
