#include <gtest/gtest.h>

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
