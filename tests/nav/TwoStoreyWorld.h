#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/nav/NavGeometry.h"

namespace hm::test {

// A 10 x 6 m house of two storeys, floors at y = 0 and y = 3. A wall at x = 7.5 splits the ground
// floor into room A (west, with the stairs) and room B (east); its doorway spans z 1.5 to 2.7.
// The stairs climb along +X in the strip z 4.8 to 6 from x = 1.5: 17 risers of 3/17 m, 0.28 m
// runs, landing on the upper floor at x = 5.98. The upper floor is open above the flight.
struct TwoStoreyWorld {
    static constexpr float storeyHeight = 3.0f;
    static constexpr int risers = 17;
    static constexpr float run = 0.28f;
    static constexpr float stairsStartX = 1.5f;
    static constexpr float stairsEndX = stairsStartX + run * (risers - 1);
    static constexpr float stairsMinZ = 4.8f;
    static constexpr float stairsMaxZ = 6.0f;
    static constexpr float wallX = 7.5f;
    static constexpr float doorMinZ = 1.5f;
    static constexpr float doorMaxZ = 2.7f;

    std::vector<glm::vec3> vertices;
    std::vector<int> indices;

    explicit TwoStoreyWorld(bool doorway = true) {
        auto box = [this](glm::vec3 low, glm::vec3 high) {
            appendBox(vertices, indices, (low + high) * 0.5f, (high - low) * 0.5f);
        };
        const float slab = 0.2f;
        const float top = storeyHeight;
        box({0, -slab, 0}, {10, 0, 6});                                    // ground floor
        box({0, top - slab, 0}, {10, top, stairsMinZ});                    // upper floor
        box({stairsEndX, top - slab, stairsMinZ}, {10, top, stairsMaxZ});  // landing
        appendStairs(vertices, indices, {stairsStartX, 0, (stairsMinZ + stairsMaxZ) * 0.5f}, true,
                     stairsMaxZ - stairsMinZ, storeyHeight / risers, run, risers);
        const float wallHigh = top - slab;
        if (doorway) {
            box({wallX - 0.1f, 0, 0}, {wallX + 0.1f, wallHigh, doorMinZ});
            box({wallX - 0.1f, 0, doorMaxZ}, {wallX + 0.1f, wallHigh, 6});
        } else {
            box({wallX - 0.1f, 0, 0}, {wallX + 0.1f, wallHigh, 6});
        }
    }
};

}  // namespace hm::test
