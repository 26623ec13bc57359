#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/desktop/GlRenderer.h"

namespace hm {
namespace {

// An eye at the origin looking along +Z, as the game's cameras see (left-handed, GL's depth).
Mat4 viewFromOrigin() {
    const Mat4 view = glm::lookAtLH(Vec3(0), Vec3(0, 0, 1), Vec3(0, 1, 0));
    return glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.05f, 60.0f) * view;
}

// A wall across the view at depth z from x0 to x1, y -2..2, its face turned to the eye (or away).
void addWall(OcclusionBuffer& buffer, float z, float x0, float x1, bool facingEye = true) {
    const Vec3 a(x0, -2, z), b(x0, 2, z), c(x1, 2, z), d(x1, -2, z);
    if (facingEye) {
        buffer.addOccluder(a, b, c);
        buffer.addOccluder(a, c, d);
    } else {
        buffer.addOccluder(a, c, b);
        buffer.addOccluder(a, d, c);
    }
}

struct Case {
    const char* what;
    Vec3 boundsMin, boundsMax;
    bool hidden;
};

TEST(OcclusionBuffer, AWallHidesOnlyWhatIsWhollyBehindIt) {
    OcclusionBuffer buffer;
    buffer.begin(viewFromOrigin(), 160, 90);
    addWall(buffer, 5, -3, 3);
    const Case cases[] = {
        {"behind the wall", {-0.5f, -0.5f, 8}, {0.5f, 0.5f, 9}, true},
        {"in front of the wall", {-0.5f, -0.5f, 3}, {0.5f, 0.5f, 4}, false},
        {"through the wall", {-0.5f, -0.5f, 4}, {0.5f, 0.5f, 6}, false},
        {"behind it but off to the side", {6, -0.5f, 8}, {7, 0.5f, 9}, false},
        {"behind it, reaching past its edge", {2.5f, -0.5f, 6}, {5, 0.5f, 7}, false},
        {"round the eye", {-1, -1, -1}, {1, 1, 1}, false},
        {"behind the eye", {-1, -1, -9}, {1, 1, -8}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(buffer.hides(c.boundsMin, c.boundsMax), c.hidden) << c.what;
}

// Draws one clip-space triangle (an identity view) and checks it cell by cell against the plain
// test of its three edges at the cell's centre; only cells whose centre lies on an edge, to
// rounding, may go either way. Returns how many cells it should cover.
int drawAndCheck(const Vec3 (&corner)[3], int width, int height) {
    OcclusionBuffer buffer;
    buffer.begin(Mat4(1), width, height);
    buffer.addOccluder(corner[0], corner[1], corner[2]);
    Vec2 s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = Vec2((corner[i].x * 0.5f + 0.5f) * float(width), (corner[i].y * 0.5f + 0.5f) * float(height));
    auto edge = [](Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    const float area = edge(s[0], s[1], s[2]);
    int covered = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
            // Turned to the eye the corners run clockwise: negative area, all edges <= 0.
            const float w0 = -edge(s[1], s[2], p), w1 = -edge(s[2], s[0], p), w2 = -edge(s[0], s[1], p);
            // Distances from the edges in cells, so that long edges get no wider margin.
            const float d0 = w0 / glm::length(s[2] - s[1]), d1 = w1 / glm::length(s[0] - s[2]),
                        d2 = w2 / glm::length(s[1] - s[0]);
            const float least = std::min({d0, d1, d2});
            if (std::abs(least) < 1e-3f) continue;
            const bool inside = area < 0 && least > 0;
            const bool drawn = buffer.depthAt(x, y) < 1.0f;
            EXPECT_EQ(drawn, inside) << "cell " << x << "," << y;
            if (!inside) continue;
            ++covered;
            const float z = (w0 * corner[0].z + w1 * corner[1].z + w2 * corner[2].z) / -area;
            EXPECT_NEAR(buffer.depthAt(x, y), z, 1e-3f);
        }
    return covered;
}

TEST(OcclusionBuffer, CoversExactlyTheCellsWhoseCentresATriangleCovers) {
    const int width = 61, height = 37;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    int covered = 0;
    for (int round = 0; round < 300; ++round) {
        Vec3 corner[3];
        for (Vec3& c : corner) c = Vec3(next() * 2.6f - 1.3f, next() * 2.6f - 1.3f, next() * 1.6f - 0.8f);
        SCOPED_TRACE("round " + std::to_string(round));
        covered += drawAndCheck(corner, width, height);
        if (HasFailure()) break;
    }
    EXPECT_GT(covered, 10000) << "the triangles must cover something";
}

TEST(OcclusionBuffer, NearlyFlatEdgesAndFarCornersStillCoverTheirCells) {
    // Edges whose crossing of a row lies far beyond the int range, and corners far off screen,
    // as a wall seen almost edge-on gives.
    struct Triangle {
        const char* what;
        Vec3 corner[3];
    };
    const Triangle triangles[] = {
        {"an edge 1e-7 off flat", {{-0.9f, 0.8f, 0.5f}, {0.9f, 0.8f + 1e-7f, 0.5f}, {0.0f, -0.9f, 0.5f}}},
        {"the flat edge below", {{0.0f, 0.9f, 0.5f}, {0.9f, -0.8f, 0.5f}, {-0.9f, -0.8f - 1e-7f, 0.5f}}},
        {"a corner a million screens away",
         {{-0.9f, -0.9f, 0.5f}, {-0.9f, 0.9f, 0.5f}, {1e6f, 0.9f - 1e-6f, 0.5f}}},
        {"corners far off on both sides", {{-1e9f, -0.5f, 0.5f}, {0.0f, 0.9f, 0.5f}, {1e9f, -0.5f, 0.5f}}},
    };
    for (const Triangle& t : triangles) {
        SCOPED_TRACE(t.what);
        // Either way round: one of them faces the eye.
        const Vec3 reversed[3] = {t.corner[0], t.corner[2], t.corner[1]};
        EXPECT_GT(drawAndCheck(t.corner, 61, 37) + drawAndCheck(reversed, 61, 37), 100);
    }
}

TEST(OcclusionBuffer, TheGapBetweenTwoWallsStaysOpen) {
    OcclusionBuffer buffer;
    buffer.begin(viewFromOrigin(), 160, 90);
    // A doorway 0.9 m wide in a wall 5 m away.
    addWall(buffer, 5, -4, -0.45f);
    addWall(buffer, 5, 0.45f, 4);
    EXPECT_FALSE(buffer.hides({-0.2f, -0.5f, 9}, {0.2f, 0.5f, 10})) << "seen through the doorway";
    EXPECT_TRUE(buffer.hides({-3, -0.5f, 9}, {-2, 0.5f, 10})) << "behind the wall left of it";
}

TEST(OcclusionBuffer, AFaceTurnedAwayHidesNothing) {
    // The GL leaves out faces turned away from the eye, so what is behind them shows.
    OcclusionBuffer buffer;
    buffer.begin(viewFromOrigin(), 160, 90);
    addWall(buffer, 5, -3, 3, false);
    EXPECT_FALSE(buffer.hides({-0.5f, -0.5f, 8}, {0.5f, 0.5f, 9}));
    EXPECT_FLOAT_EQ(buffer.depthAt(80, 45), 1.0f);
}

TEST(OcclusionBuffer, AFloorCutByTheNearPlaneStillHidesWhatIsUnderIt) {
    // The eye stands 1.6 m above a floor that runs under and behind it: the part behind the near
    // plane is cut away, the rest still hides a cellar below it.
    const Mat4 view = glm::lookAtLH(Vec3(0, 1.6f, 0), Vec3(0, 0.6f, 3), Vec3(0, 1, 0));
    const Mat4 viewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.05f, 60.0f) * view;
    OcclusionBuffer buffer;
    buffer.begin(viewProjection, 160, 90);
    // Its upper face, seen from above: clockwise on screen.
    const Vec3 a(-20, 0, -20), b(-20, 0, 20), c(20, 0, 20), d(20, 0, -20);
    buffer.addOccluder(a, b, c);
    buffer.addOccluder(a, c, d);
    EXPECT_TRUE(buffer.hides({-1, -3.5f, 6}, {1, -2.5f, 7})) << "the cellar under the floor";
    EXPECT_FALSE(buffer.hides({-0.3f, 0.0f, 3}, {0.3f, 0.8f, 3.6f})) << "a chest standing on it";
}

}  // namespace
}  // namespace hm
