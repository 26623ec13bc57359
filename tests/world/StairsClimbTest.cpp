#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/PhysicsWorld.h"
#include "tests/world/LoadedLevel.h"

namespace hm::test {
namespace {

// A person does not walk up the exact middle of a flight. On every flight of every level, a
// player walking straight up 0.3 m to either side of the middle reaches the upper floor and
// walks on past the top step, without their head stopping against the floor above.
TEST(StairsClimbTest, APlayerOffTheMiddleOfEveryFlightWalksUpOntoTheFloorAbove) {
    for (int level = 1; level <= 15; ++level) {
        const std::string name = std::to_string(level);
        HousePlan plan;
        ASSERT_EQ(readLevelPlan(name, plan), "");

        for (size_t f = 0; f < plan.flights.size(); ++f) {
            const FlightPlan& flight = plan.flights[f];
            const float lower = plan.storey(flight.from)->floor, upper = plan.storey(flight.to)->floor;
            const Vec3 up(flight.direction.x, 0, flight.direction.y);
            const Vec3 side(-up.z, 0, up.x);
            for (float offset : {-0.3f, 0.3f}) {
                SCOPED_TRACE("level " + name + ", flight " + std::to_string(f + 1) + ", " +
                             std::to_string(offset) + " m off the middle");
                LoadedLevel house;
                ASSERT_EQ(house.load(name), "");
                Engine& engine = house.engine;
                // Only the house in the way: this is about the stairs, and the enemy may come by.
                auto [player, controller, mover] = house.walkerAlone();
                ASSERT_TRUE(player && controller && mover);

                const Vec3 foot = Vec3(flight.foot.x, lower, flight.foot.y) + side * offset - up * 0.4f;
                player->setPosition(foot + Vec3(0, mover->skinWidth, 0));
                player->setLocalRotation(glm::angleAxis(std::atan2(up.x, up.z), kUp));
                controller->m_MouseLook.m_CharacterTargetRot = player->localRotation();
                PhysicsWorld::of(engine)->syncTransforms();

                engine.input().setAxis("Vertical", 1);
                float highest = lower, furthest = 0;
                for (int i = 0; i < 4 * 60; ++i) {
                    engine.runFrame(1.0f / 60);
                    highest = std::max(highest, player->position().y);
                    furthest = std::max(furthest, glm::dot(player->position() - foot, up));
                }
                EXPECT_NEAR(highest, upper, 0.1f) << "the feet reach the upper floor";
                EXPECT_GT(furthest, float(std::ceil((upper - lower) / plan.settings.riser)) *
                                        plan.settings.tread)
                    << "and go on past the top step";
            }
        }
    }
}

}  // namespace
}  // namespace hm::test
