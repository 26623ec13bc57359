#include <gtest/gtest.h>

#include <string>

#include "platform/physics/PhysicsWorld.h"
#include "tests/world/LoadedLevel.h"

namespace hm::test {
namespace {

// The enemy sees along thin rays: a closed door must fill its doorway to the jambs and the
// lintel, or it looks through the slit beside the leaf at a player standing in line with it.
TEST(DoorwayGapTest, AClosedDoorStopsEveryRayThroughItsDoorwayEvenAtTheEdges) {
    LoadedLevel house;
    ASSERT_EQ(house.load("1"), "");
    Engine& engine = house.engine;
    Object* door = engine.scene()->find("LobbyDoor");
    ASSERT_NE(door, nullptr);
    PhysicsWorld* world = PhysicsWorld::of(engine);
    world->syncTransforms();
    // Across the wall, from the lobby into the hall: the doorway is 1 m wide and 2.1 m high.
    const Vec3 middle = door->position(), along = door->right(), through = -door->forward();
    for (float x : {-0.495f, 0.0f, 0.495f})
        for (float y : {0.05f, 1.0f, 2.09f}) {
            SCOPED_TRACE("at " + std::to_string(x) + " m along, " + std::to_string(y) + " m up");
            const Vec3 from = middle + along * x + Vec3(0, y, 0) - through * 0.5f;
            EXPECT_TRUE(world->raycast(from, through, 1.0f).has_value()) << "a ray slips past the door";
        }
}

}  // namespace
}  // namespace hm::test
