/*
 * Appends boxes and flights of steps to a caller's triangle soup, leaving what the two vectors
 * already hold untouched, so many solids can share one pair. A box becomes eight corners in the
 * bit order of `boxCorner`, then twelve triangles read from `kBoxFaces`; the two steps depend on
 * that shared numbering. Stairs are a row of such boxes, built through the axis-aligned overload.
 */
#include "platform/nav/NavGeometry.h"

namespace hm {

namespace {

// Two triangles per face of corners numbered bit 0 = high x, bit 1 = high y, bit 2 = high z,
// counter-clockwise seen from outside.
constexpr int kBoxFaces[6][4] = {
    {2, 6, 7, 3},  // top (+y)
    {0, 1, 5, 4},  // bottom (-y)
    {1, 3, 7, 5},  // +x
    {0, 4, 6, 2},  // -x
    {4, 5, 7, 6},  // +z
    {0, 2, 3, 1},  // -z
};

// The mirrored branch swaps the last two corners of both triangles. The top face 2, 6, 7, 3 gives
// (2,6,7) and (2,7,3), or mirrored (2,7,6) and (2,3,7).
void appendBoxFaces(std::vector<int>& indices, int first, bool mirrored) {
    for (const auto& face : kBoxFaces) {
        const int a = first + face[0], b = first + face[1], c = first + face[2], d = first + face[3];
        if (mirrored) {
            indices.insert(indices.end(), {a, c, b, a, d, c});
        } else {
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
}

glm::vec3 boxCorner(int i, const glm::vec3& low, const glm::vec3& high) {
    return {(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
}

}  // namespace

void appendBox(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::vec3& center,
               const glm::vec3& halfExtents) {
    // Read before the corners go in: it is the index of corner 0 within the shared vector.
    const int first = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) vertices.push_back(boxCorner(i, center - halfExtents, center + halfExtents));
    appendBoxFaces(indices, first, false);
}

void appendBox(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::mat4& transform,
               const glm::vec3& center, const glm::vec3& halfExtents) {
    const int first = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        vertices.emplace_back(transform *
                              glm::vec4(boxCorner(i, center - halfExtents, center + halfExtents), 1.0f));
    }
    // A negative determinant means the transform reflects, which would turn the faces inwards.
    // Translation has no say in that, so the upper 3x3 is enough.
    appendBoxFaces(indices, first, glm::determinant(glm::mat3(transform)) < 0.0f);
}

void appendStairs(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::vec3& bottom,
                  bool alongX, float width, float rise, float run, int stepCount) {
    const glm::vec3 along = alongX ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 across = alongX ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    // With rise 0.2 and run 0.3, step 2 is a block from 0.3 to 0.6 along the flight and from 0 to
    // 0.4 in height. A `stepCount` of 1 or less adds nothing.
    for (int step = 1; step < stepCount; ++step) {
        // Each block is solid down to the floor, so nothing can walk under the flight.
        const float top = rise * static_cast<float>(step);
        const glm::vec3 center =
            bottom + along * (run * (static_cast<float>(step) - 0.5f)) + glm::vec3(0, top * 0.5f, 0);
        const glm::vec3 half = along * (run * 0.5f) + across * (width * 0.5f) + glm::vec3(0, top * 0.5f, 0);
        appendBox(vertices, indices, center, half);
    }
}

}  // namespace hm
