#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Game.h"
#include "content/ContentScenes.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/web/WebRequest.h"

namespace hm::test {
namespace {

// The enemy sees along thin rays: a closed door must fill its doorway to the jambs and the
// lintel, or it looks through the slit beside the leaf at a player standing in line with it.
TEST(DoorwayGapTest, AClosedDoorStopsEveryRayThroughItsDoorwayEvenAtTheEdges) {
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    Engine engine;
    std::string error;
    auto services = setUpGame(engine, defaultContentDirectory(), error);
    ASSERT_TRUE(services) << error;
    ASSERT_TRUE(engine.loadSceneNow("1", &error)) << error;
    engine.runFrame(1.0f / 60);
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
