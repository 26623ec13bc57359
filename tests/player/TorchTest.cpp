#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/world/LoadedLevel.h"

namespace hm::test {
namespace {

// The player's torch lights what they aim at: its beam's middle passes close to the
// crosshair's line from arm's length to across a room, so near a wall the light is not a disc
// at the foot of the screen.
TEST(TorchTest, TheBeamFollowsTheCrosshairFromArmsLengthToAcrossARoom) {
    LoadedLevel house;
    ASSERT_EQ(house.load("1"), "");
    Engine& engine = house.engine;
    Object* camera = engine.scene()->findPath("Player/Camera");
    Object* torch = engine.scene()->findPath("Player/Camera/Torch");
    ASSERT_TRUE(camera && torch);
    // How far, in degrees, the beam's middle may lie from the crosshair: it crosses it about
    // 1.2 m ahead and stays well inside its 23-degree half-angle before and after.
    const struct {
        float distance, degrees;
    } cases[] = {{0.6f, 8}, {1.2f, 2}, {3.0f, 5}, {6.0f, 6}};
    for (auto [distance, most] : cases) {
        const Vec3 aimed = camera->position() + camera->forward() * distance;
        // Where the beam's middle is at the aimed point's distance along the view.
        const Vec3 toAimed = aimed - torch->position();
        const Vec3 lit = torch->position() + torch->forward() * glm::length(toAimed);
        // Seen from the eye, the angle between the crosshair and the beam's middle.
        const float degrees =
            glm::degrees(std::acos(std::clamp(glm::dot(camera->forward(), glm::normalize(lit - camera->position())),
                                              -1.0f, 1.0f)));
        EXPECT_LT(degrees, most) << "at " << distance << " m";
    }
}

}  // namespace
}  // namespace hm::test
