#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace hm {

class NavSurface;
class Object;
class Scene;

// Which geometry the enemy walks: the floors, stairs and walls the house builder keeps on the house
// root (StaticGeometry), with the solid furniture standing on them as obstacles. Solid furniture is
// what the content puts on the Furniture layer with a collider that blocks and no rigid body moves;
// triggers, doors (the enemy opens them), loose items, glass and the garden stay out. False when
// the scene has no house.
bool collectHouseNavigation(const Scene& scene, std::vector<Vec3>& vertices, std::vector<int>& indices,
                            std::vector<int>& obstacles);

// Puts a navigation surface on the house root that gathers its geometry by the rule above when it
// is first looked for (after the scene is built, so all the furniture is there).
NavSurface* addHouseNavigation(Object& houseRoot);

}  // namespace hm
