#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/PhysicsWorld.h"
#include "tests/world/LoadedLevel.h"

namespace hm::test {
namespace {

// A player who stops half-way up a flight and walks on must not stay put: wherever they stood,
// on a step or on its nose, holding forward takes them on up. Levels 1 and 2 are the first
// flights a player climbs; every 4 cm of each, on the middle and 0.3 m to either side.
TEST(StairsTest, APlayerStandingAnywhereOnAFlightWalksOnUpIt) {
    for (const std::string level : {"1", "2"}) {
        HousePlan plan;
        ASSERT_EQ(readLevelPlan(level, plan), "");
        LoadedLevel house;
        ASSERT_EQ(house.load(level), "");
        Engine& engine = house.engine;
        auto [player, controller, mover] = house.walkerAlone();
        ASSERT_TRUE(player && controller && mover);

        for (const FlightPlan& flight : plan.flights) {
            const float lower = plan.storey(flight.from)->floor, upper = plan.storey(flight.to)->floor;
            const int risers = std::max(2, int(std::lround((upper - lower) / plan.settings.riser)));
            const float riser = (upper - lower) / float(risers), tread = plan.settings.tread;
            const Vec3 up(flight.direction.x, 0, flight.direction.y);
            const Vec3 side(-up.z, 0, up.x);
            const Vec3 foot(flight.foot.x, lower, flight.foot.y);
            for (float offset : {0.0f, -0.3f, 0.3f})
                for (float along = 0.02f; along < float(risers - 2) * tread; along += 0.04f) {
                    // Standing on the step under that point, and settled there.
                    const float step = std::floor(along / tread) + 1;
                    player->setPosition(foot + up * along + side * offset +
                                        Vec3(0, step * riser + mover->skinWidth, 0));
                    player->setLocalRotation(glm::angleAxis(std::atan2(up.x, up.z), kUp));
                    controller->m_MouseLook.m_CharacterTargetRot = player->localRotation();
                    PhysicsWorld::of(engine)->syncTransforms();
                    engine.input().setAxis("Vertical", 0);
                    for (int i = 0; i < 20; ++i) engine.runFrame(1.0f / 60);
                    const Vec3 rest = player->position();
                    engine.input().setAxis("Vertical", 1);
                    for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60);
                    EXPECT_GT(glm::dot(player->position() - rest, up), 0.6f)
                        << "level " << level << ", " << offset << " m off the middle, standing " << along
                        << " m up the flight (feet at " << rest.y << ")";
                }
        }
        engine.input().setAxis("Vertical", 0);
    }
}

}  // namespace
}  // namespace hm::test
