#pragma once
#include <glm/glm.hpp>
#include <vector>

namespace hm {

// Triangle soup helpers for building walkable geometry in code (levels, tests, benchmarks).
// Every face is wound so its normal points out of the solid, which is what the mesh builder
// reads to tell floors from ceilings.

// An axis-aligned box: 8 corners, 12 triangles.
void appendBox(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::vec3& center,
               const glm::vec3& halfExtents);
// The same box in the local frame of `transform` (turned, scaled, placed); a mirroring transform
// keeps the faces wound outwards.
void appendBox(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::mat4& transform,
               const glm::vec3& center, const glm::vec3& halfExtents);

// A straight flight of solid steps rising from `bottom` (the floor point at the middle of the
// first step's front edge) along +X or +Z (`alongX`). `stepCount` risers of `rise` each;
// the top riser lands on the floor above, so only stepCount - 1 step blocks are made.
void appendStairs(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::vec3& bottom,
                  bool alongX, float width, float rise, float run, int stepCount);

}  // namespace hm
