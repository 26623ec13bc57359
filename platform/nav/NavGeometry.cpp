#include "platform/nav/NavGeometry.h"

namespace hm {

void appendBox(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::vec3& center,
               const glm::vec3& halfExtents) {
    const int first = static_cast<int>(vertices.size());
    const glm::vec3 low = center - halfExtents;
    const glm::vec3 high = center + halfExtents;
    // Corner i has bit 0 = high x, bit 1 = high y, bit 2 = high z.
    for (int i = 0; i < 8; ++i) {
        vertices.emplace_back((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
    }
    // Two triangles per face, counter-clockwise seen from outside.
    static constexpr int faces[6][4] = {
        {2, 6, 7, 3},  // top (+y)
        {0, 1, 5, 4},  // bottom (-y)
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    for (const auto& face : faces) {
        indices.insert(indices.end(), {first + face[0], first + face[1], first + face[2]});
        indices.insert(indices.end(), {first + face[0], first + face[2], first + face[3]});
    }
}

void appendStairs(std::vector<glm::vec3>& vertices, std::vector<int>& indices, const glm::vec3& bottom,
                  bool alongX, float width, float rise, float run, int stepCount) {
    const glm::vec3 along = alongX ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 across = alongX ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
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
