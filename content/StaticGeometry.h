#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

// The house's static surfaces as one triangle soup (floors, stairs, walls, ceilings; no doors),
// kept on the house root so the navigation mesh can be built from it when the level loads.
// Positions are in the house root's own frame, which is the world's where the root sits at the
// origin, as in every level.
class StaticGeometry : public Component {
  public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle, counter-clockwise seen from outside the solid

    size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace hm
