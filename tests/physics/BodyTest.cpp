/*
 * Checks how rigid bodies behave when a Bullet world is stepped: impulses, drag, gravity, rest and
 * sleep, being held, layer filtering, and fields set by name. Except for the last test, each one
 * builds its scene in a callback given to load, keeps raw pointers to the components made there,
 * then alternates between changing them and calling run. Those pointers are null until load has
 * run the callback. Fifty steps make one simulated second, and the expected numbers follow from
 * that.
 */
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/physics/PhysicsTypes.h"
#include "tests/physics/PhysicsFixture.h"

namespace hm::testing {
namespace {

class BodyTest : public PhysicsFixture {
  protected:
    // The radius of 0.2 is built into the expectations below: a ball at rest has its centre at y =
    // 0.2, and the inertia formula uses 0.04 for the radius squared.
    RigidBody* ball(Scene& s, const std::string& name, const Vec3& at, float mass = 2) {
        Object* o = s.createObject(name);
        o->setLocalPosition(at);
        o->addComponent<SphereCollider>()->radius = 0.2f;
        auto* b = o->addComponent<RigidBody>();
        b->mass = mass;
        return b;
    }
};

TEST_F(BodyTest, ABodyWithoutGravityFloatsAndFallsOnceGravityIsOn) {
    RigidBody* b = nullptr;
    load([&](Scene& s) {
        b = ball(s, "Ball", Vec3(0, 10, 0));
        b->useGravity = false;
    });
    run(150);  // long enough for Bullet to put a resting body to sleep
    EXPECT_FLOAT_EQ(b->object().position().y, 10.0f);
    // After three seconds at rest the body may be asleep, so switching gravity on has to wake it
    // as well, or its velocity would stay at zero.
    b->useGravity = true;
    run(50);
    // One second of free fall.
    EXPECT_NEAR(b->velocity().y, -9.81f, 0.05f);
    // Updating velocity before position in 0.02 s steps falls 9.81 * 0.0004 * 1275 = 5.00 m
    // instead of the exact 4.905 m, so the tolerance has to leave room for about 0.1 m.
    EXPECT_NEAR(b->object().position().y, 10 - 0.5f * 9.81f, 0.15f);
    world->setGravity(Vec3(0, -2, 0));
    // The ball is already falling at about 9.81 m/s, so only the change over the next second shows
    // the new gravity.
    float before = b->velocity().y;
    run(50);
    EXPECT_NEAR(b->velocity().y - before, -2.0f, 0.05f);
}

TEST_F(BodyTest, ImpulsesChangeVelocityByImpulseOverMass) {
    RigidBody* b = nullptr;
    load([&](Scene& s) {
        b = ball(s, "Ball", Vec3(0, 5, 0), 4);
        b->useGravity = false;
        b->angularDrag = 0;
    });
    // Velocity is read back with no step in between, so an impulse has to act at once: 8 / 4 = 2
    // and -2 / 4 = -0.5.
    b->addImpulse(Vec3(8, 0, -2));
    EXPECT_NEAR(b->velocity().x, 2.0f, 1e-5f);
    EXPECT_NEAR(b->velocity().z, -0.5f, 1e-5f);
    EXPECT_EQ(b->angularVelocity(), Vec3(0));
    run(50);
    EXPECT_NEAR(b->object().position().x, 2.0f, 1e-3f);

    // Off the centre: the same change of speed plus a spin about the axis arm x impulse.
    b->setVelocity(Vec3(0));
    // The point of impact is in world space and the ball has drifted about 2 m, so the centre is
    // read afresh; a stale one would give the wrong arm.
    Vec3 centre = b->object().position();
    b->addImpulseAtPoint(Vec3(4, 0, 0), centre + Vec3(0, 0.2f, 0));
    EXPECT_NEAR(b->velocity().x, 1.0f, 1e-5f);
    Vec3 spin = b->angularVelocity();
    EXPECT_LT(spin.z, -0.1f);  // (0, 0.2, 0) x (4, 0, 0) points along -Z
    EXPECT_NEAR(spin.x, 0, 1e-5f);
    EXPECT_NEAR(spin.y, 0, 1e-5f);
    // Solid sphere: I = 2/5 m r^2, so w = r J / I.
    EXPECT_NEAR(spin.z, -(0.2f * 4) / (0.4f * 4 * 0.04f), 0.01f);
    run(10);
    EXPECT_NE(b->object().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(BodyTest, HighDragStopsABodyQuicklyWhileLowDragBarelySlowsIt) {
    RigidBody *heavy = nullptr, *light = nullptr;
    load([&](Scene& s) {
        heavy = ball(s, "Heavy", Vec3(0, 5, 0));
        // Set 5 m to the side, so the two balls never touch while both move along X.
        light = ball(s, "Light", Vec3(0, 5, 5));
        for (RigidBody* b : {heavy, light}) b->useGravity = false;
        heavy->drag = 10;
        light->drag = 0.05f;
    });
    heavy->setVelocity(Vec3(4, 0, 0));
    light->setVelocity(Vec3(4, 0, 0));
    run(15);  // 0.3 s
    // Drag must decay as exp(-drag * time): 10 * 0.3 s leaves 0.199 of the 4 m/s. Bullet's own
    // damping is clamped to 1, so a drag of 10 handed straight to it would leave 0 and miss the
    // tolerance.
    EXPECT_NEAR(heavy->velocity().x, 4 * std::exp(-3.0f), 0.02f);
    EXPECT_LT(heavy->velocity().x, 0.25f);
    EXPECT_NEAR(light->velocity().x, 4 * std::exp(-0.015f), 0.01f);
}

TEST_F(BodyTest, AFallingBodyComesToRestOnTheFloorAndWritesItsPose) {
    RigidBody* b = nullptr;
    load([&](Scene& s) {
        floor(s);
        b = ball(s, "Ball", Vec3(0, 2, 0));
    });
    run(150);
    EXPECT_NEAR(b->object().position().y, 0.2f, 0.02f);
    EXPECT_NEAR(glm::length(b->velocity()), 0, 0.05f);
    // Game code moving it teleports the body.
    b->object().setPosition(Vec3(3, 1, 0));
    // One step is enough to show both halves: x stays at 3 only if the old simulated pose does not
    // overwrite the move, and y drops below 1 only if the resting body is awake again.
    run(1);
    EXPECT_NEAR(b->object().position().x, 3, 1e-3f);
    EXPECT_LT(b->object().position().y, 1.0f);
}

TEST_F(BodyTest, MoreRestingBodiesThanTheContactPoolsHoldAllStayOnTheFloor) {
    std::vector<RigidBody*> balls;
    load([&](Scene& s) {
        // Balls 0.4 m wide stand 0.6 m apart in rows of 60, so they do not touch each other and
        // each needs its own contact with the floor.
        floor(s);
        for (int i = 0; i < kContactPoolSize + 44; ++i)
            balls.push_back(ball(s, "Ball" + std::to_string(i), Vec3(-18 + 0.6f * (i % 60), 1, -18 + 0.6f * (i / 60))));
    });
    run(40);  // landed, and not yet asleep
    // Without more manifolds than the pool size, the rest of the test would pass without ever
    // leaving the pool.
    EXPECT_GT(world->bullet().getDispatcher()->getNumManifolds(), kContactPoolSize);
    run(60);
    for (RigidBody* b : balls) {
        SCOPED_TRACE(b->object().name());
        EXPECT_NEAR(b->object().position().y, 0.2f, 0.02f);
    }
}

// Bodies at rest leave the simulated set; one sliding into them, or game code moving one,
// brings them back as if they had never left.
TEST_F(BodyTest, RestingBodiesAreSetAsideAndComeBackWhenRunIntoOrMoved) {
    std::vector<RigidBody*> row;
    load([&](Scene& s) {
        floor(s);
        for (int i = 0; i < 8; ++i) {
            // Crates 0.3 m wide at 0.5 m spacing leave gaps of 0.2 m, so the first has to slide
            // before it hits the second.
            Object* o = box(s, "Crate" + std::to_string(i), Vec3(0.5f * float(i), 0.15f, 0), Vec3(0.3f));
            row.push_back(o->addComponent<RigidBody>());
        }
    });
    run(200);
    for (RigidBody* b : row) EXPECT_TRUE(b->isSleeping()) << b->object().name();
    EXPECT_EQ(world->simulatedBodyCount(), 0u);
    // Taken once everything is at rest, so the last crate can be compared exactly: a body that is
    // not simulated does not drift at all.
    const Vec3 second = row[1]->object().position(), last = row[7]->object().position();

    row[0]->addImpulse(Vec3(4, 0, 0));
    run(40);
    EXPECT_GT(row[1]->object().position().x, second.x + 0.05f) << "the first did not push the second";
    EXPECT_EQ(row[7]->object().position(), last) << "far off, the last stays put";

    row[7]->object().setPosition(last + Vec3(0, 1, 0));
    run(60);
    EXPECT_NEAR(row[7]->object().position().y, last.y, 0.02f) << "moved up, it falls back";
    run(200);
    EXPECT_EQ(world->simulatedBodyCount(), 0u);
}

// A static collider that game code moves (an enemy's body, a door) wakes what it runs into and
// what it leaves without support, but not what merely lies within its bounding box.
TEST_F(BodyTest, AMovedColliderWakesWhatItTouchesOrLeftAndNotWhatIsNear) {
    RigidBody *beside = nullptr, *ahead = nullptr, *onShelf = nullptr;
    Object *post = nullptr, *plank = nullptr, *shelf = nullptr;
    load([&](Scene& s) {
        floor(s);
        // An upright capsule; the crate sits off its corner, inside its box but 0.12 m from it.
        post = s.createObject("Post");
        post->setLocalPosition(Vec3(0, 0, 0));
        auto* capsule = post->addComponent<CapsuleCollider>();
        capsule->radius = 0.3f, capsule->height = 1.8f, capsule->center = Vec3(0, 0.9f, 0);
        beside = box(s, "Beside", Vec3(0.4f, 0.1f, 0.4f), Vec3(0.2f))->addComponent<RigidBody>();
        plank = box(s, "Plank", Vec3(5, 0.25f, 0), Vec3(0.2f, 0.5f, 1));
        ahead = box(s, "Ahead", Vec3(5.5f, 0.15f, 0), Vec3(0.3f))->addComponent<RigidBody>();
        shelf = box(s, "Shelf", Vec3(10, 0.75f, 0), Vec3(1, 0.1f, 1));
        onShelf = box(s, "OnShelf", Vec3(10, 0.95f, 0), Vec3(0.3f))->addComponent<RigidBody>();
    });
    run(200);
    ASSERT_EQ(world->simulatedBodyCount(), 0u);
    const Vec3 besideAt = beside->object().position();
    const float onShelfY = onShelf->object().position().y;

    for (int i = 0; i < 30; ++i) {
        post->setLocalEulerDegrees(Vec3(0, 3.0f * float(i), 0));  // turning on the spot
        // The plank's front starts at 5.1 and ends at 5.1 + 0.58 = 5.68, so a crate pushed ahead
        // of it has its centre at 5.83 or beyond.
        plank->setLocalPosition(Vec3(5 + 0.02f * float(i), 0.25f, 0));  // into the crate
        run(1);
    }
    // The shelf's top goes from 0.8 to 0.35 before the next step, so at its new place it no longer
    // touches the crate. Only the place it left can tell that the crate must wake.
    shelf->setLocalPosition(Vec3(10, 0.3f, 0));  // dropped out from under its crate in one go
    run(60);
    EXPECT_EQ(beside->object().position(), besideAt) << "near the turning post, it was woken";
    EXPECT_TRUE(beside->isSleeping());
    EXPECT_GT(ahead->object().position().x, 5.7f) << "the plank did not push the crate ahead of it";
    EXPECT_LT(onShelf->object().position().y, onShelfY - 0.3f) << "the crate did not follow its shelf down";
}

TEST_F(BodyTest, AHeldBodyIsKinematicAndFollowsTheHandThenFallsWhenLetGo) {
    RigidBody* item = nullptr;
    Object* hand = nullptr;
    load([&](Scene& s) {
        floor(s);
        hand = s.createObject("Hand");
        hand->setLocalPosition(Vec3(0, 1.5f, 0));
        item = ball(s, "Key", Vec3(2, 0.2f, 0), 0.2f);
    });
    run(20);
    // Picked up: kinematic, moved under the hand.
    item->isKinematic = true;
    item->object().setParent(hand, false);
    item->object().setLocalPosition(Vec3(0, 0, 0.5f));
    run(10);
    EXPECT_NEAR(item->object().position().y, 1.5f, 1e-4f);
    // The hand walks on; the item comes along and is not pulled down.
    for (int i = 0; i < 50; ++i) {
        hand->setLocalPosition(hand->localPosition() + Vec3(0.02f, 0, 0));
        run(1);
    }
    // Fifty moves of 0.02 m carry the hand, and the item under it, 1 m along X.
    EXPECT_NEAR(item->object().position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(item->object().position().y, 1.5f, 1e-4f);
    // Thrown: back to the scene root, free again, with an impulse.
    item->object().setParent(nullptr);
    item->isKinematic = false;
    // A kinematic body has no inverse mass in Bullet and would ignore the impulse, so clearing the
    // flag has to take effect before the next step: 0.4 / 0.2 = 2 m/s.
    item->addImpulse(Vec3(0.4f, 0, 0));
    EXPECT_NEAR(item->velocity().x, 2.0f, 1e-4f);
    run(60);
    EXPECT_NEAR(item->object().position().y, 0.2f, 0.03f);
    EXPECT_GT(item->object().position().x, 1.5f);
}

TEST_F(BodyTest, BodiesOnLayersThatDoNotCollideFallThroughEachOther) {
    RigidBody* b = nullptr;
    load([&](Scene& s) {
        floor(s)->setLayer(layers::index("Ground"));
        b = ball(s, "Shard", Vec3(0, 1, 0));
        b->object().setLayer(layers::index("Shards"));
    });
    world->setLayersCollide(layers::index("Shards"), layers::index("Ground"), false);
    run(50);
    // A second of free fall from y = 1 ends near -4, while a ball stopped by the floor would stay
    // at 0.2.
    EXPECT_LT(b->object().position().y, -1.0f);
}

TEST_F(BodyTest, SceneDataSetsPhysicsFieldsByName) {
    Registry& r = Registry::global();
    registerPhysicsTypes(r);
    struct Case {
        const char* type;
        const char* field;
        Value value;
    };
    const Case cases[] = {
        {"BoxCollider", "size", Vec3(1, 2, 3)},    {"BoxCollider", "isTrigger", true},
        {"SphereCollider", "radius", 0.7f},        {"CapsuleCollider", "height", 1.5f},
        {"MeshCollider", "center", Vec3(0, 1, 0)}, {"RigidBody", "mass", 3.0f},
        {"RigidBody", "isKinematic", true},        {"RigidBody", "drag", 2.0f},
        {"RigidBody", "angularDrag", 1.0f},        {"RigidBody", "useGravity", false},
        {"CapsuleMover", "stepOffset", 0.3f},      {"CapsuleMover", "slopeLimit", 40.0f},
        {"CapsuleMover", "skinWidth", 0.01f},      {"CapsuleMover", "radius", 0.4f},
    };
    // Every field is set on a newly created component that this test adds to no object, then read
    // back. Comparing the descriptions lets one check serve vectors, numbers and flags alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const TypeInfo* t = r.find(c.type);
        // A misspelt or unregistered name gives null here, so the test has to end before the
        // pointer is used.
        ASSERT_NE(t, nullptr);
        const FieldInfo* f = t->field(c.field);
        ASSERT_NE(f, nullptr);
        auto made = t->create();
        std::string error;
        ASSERT_TRUE(f->set(*made, c.value, error));
        EXPECT_EQ(describeValue(f->get(*made)), describeValue(c.value));
    }
}

}  // namespace
}  // namespace hm::testing
