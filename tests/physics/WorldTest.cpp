/*
 * Checks the tie between a physics world and the engine's scenes. One test destroys and rebuilds
 * the world around a loaded scene, whose collider must join and leave with it. The other swaps
 * scenes under one living world and reads a shared log to see which trigger events were sent.
 */
#include <string>
#include <vector>

#include "tests/physics/PhysicsFixture.h"

namespace hm::testing {
namespace {

// Appends to a log owned by the test. The pointer must be set before the first trigger event,
// since both handlers dereference it.
struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    void onTriggerEnter(Collider& other) override { log->push_back("enter " + other.object().name()); }
    void onTriggerLeave(Collider& other) override { log->push_back("leave " + other.object().name()); }
};

using WorldTest = PhysicsFixture;

TEST_F(WorldTest, AWorldMadeAfterTheSceneTakesItsCollidersAndLetsGoWhenItEnds) {
    world.reset();
    Collider* wall = nullptr;
    load([&](Scene& s) { wall = box(s, "Wall", Vec3(0, 0, 5), Vec3(4, 4, 1))->getComponent<BoxCollider>(); });
    EXPECT_FALSE(wall->inWorld());
    world = std::make_unique<PhysicsWorld>(engine);
    EXPECT_EQ(PhysicsWorld::of(engine), world.get());
    EXPECT_TRUE(wall->inWorld());
    EXPECT_TRUE(world->raycast(Vec3(0), Vec3(0, 0, 1), 10).has_value());
    world.reset();
    EXPECT_EQ(PhysicsWorld::of(engine), nullptr);
    EXPECT_FALSE(wall->inWorld());
    run(3);  // frames without a world still run
    world = std::make_unique<PhysicsWorld>(engine);
    EXPECT_EQ(world->colliderCount(), 1u);
}

TEST_F(WorldTest, LoadingAnotherSceneEndsTheOldContactsWithoutEvents) {
    std::vector<std::string> log;
    engine.setBuildList({"a", "b"});
    engine.setSceneFactory([&](const std::string& name, Scene& s, std::string&) {
        Object* zone = box(s, "Zone", Vec3(0), Vec3(2, 2, 2));
        zone->getComponent<BoxCollider>()->isTrigger = true;
        zone->addComponent<Recorder>()->log = &log;
        // Only scene a has a crate, so it holds two colliders and scene b one. The crate starts
        // inside the zone, which gives the single enter event.
        if (name == "a") box(s, "Crate", Vec3(0), Vec3(0.5f, 0.5f, 0.5f));
        return true;
    });
    ASSERT_TRUE(engine.loadSceneNow("a"));
    run(2);
    EXPECT_EQ(log, std::vector<std::string>{"enter Crate"});
    EXPECT_EQ(world->colliderCount(), 2u);
    ASSERT_TRUE(engine.loadScene("b"));
    run(5);
    EXPECT_EQ(log, std::vector<std::string>{"enter Crate"});
    EXPECT_EQ(world->colliderCount(), 1u);
    EXPECT_EQ(world->triggerContactCount(), 0u);
}

}  // namespace
}  // namespace hm::testing
