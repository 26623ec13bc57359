/*
 * Casts rays and downward spheres into small scenes whose answers can be worked out by hand, and
 * compares the reported object, collider, body, distance and normal with those numbers. Each test
 * first builds its scene through load(), then asks the fixture's world, mostly without running a
 * frame in between. A miss comes back as an empty optional, so a result is checked before it is
 * read.
 */
#include <cmath>

#include "tests/physics/PhysicsFixture.h"

namespace hm::testing {
namespace {

using QueryTest = PhysicsFixture;

TEST_F(QueryTest, RaysStopAtTheFirstSolidColliderWithinReachOnTheAskedLayers) {
    Object *near = nullptr, *far = nullptr;
    load([&](Scene& s) {
        Object* zone = box(s, "Zone", Vec3(2, 0, 0), Vec3(1, 1, 1));
        zone->getComponent<BoxCollider>()->isTrigger = true;
        near = box(s, "Near", Vec3(5, 0, 0), Vec3(1, 1, 1));
        near->setLayer(layers::index("Furniture"));
        far = box(s, "Far", Vec3(10, 0, 0), Vec3(1, 1, 1));
        far->setLayer(layers::index("Walls"));
    });
    struct Case {
        const char* what;
        float maxDistance;
        uint32_t mask;
        // Null stands for an expected miss; the loop then moves on before distance is read, so
        // those rows leave it at 0.
        Object* expected;
        float distance;
    };
    const Case cases[] = {
        {"all layers: the trigger is looked through", 100, layers::kAll, near, 4.5f},
        {"short of the near box", 4.4f, layers::kAll, nullptr, 0},
        {"just reaching it", 4.6f, layers::kAll, near, 4.5f},
        {"walls only", 100, layers::mask({"Walls"}), far, 9.5f},
        {"walls only, out of reach", 9.0f, layers::mask({"Walls"}), nullptr, 0},
        {"a layer nobody is on", 100, layers::mask({"Glass"}), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The direction has length 3, yet reach and distance do not scale with it: the near face
        // is at 5 - 0.5 = 4.5, where a length left in would give 1.5.
        auto hit = world->raycast(Vec3(0), Vec3(3, 0, 0), c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), c.expected != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit->object, c.expected);
        EXPECT_EQ(hit->collider, c.expected->getComponent<BoxCollider>());
        EXPECT_EQ(hit->body, nullptr);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.x, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    }
    EXPECT_FALSE(world->raycast(Vec3(0), Vec3(0), 100).has_value());
    // Skipping an object's own colliders (the enemy looking out of its own body).
    auto past = world->raycast(Vec3(0), Vec3(1, 0, 0), 100, layers::kAll, near);
    ASSERT_TRUE(past.has_value());
    EXPECT_EQ(past->object, far);
}

TEST_F(QueryTest, RaysFindTheNearestHitAndLookOutOfWhatTheyStartIn) {
    load([&](Scene& s) {
        // A long diagonal board whose bounds reach back past the origin; the ray meets it at x = 10.
        box(s, "Board", Vec3(10, 0, 0), Vec3(30, 1, 0.1f), Vec3(0, 45, 0));
        box(s, "Crate", Vec3(5, 0, 0), Vec3(1, 1, 1));
        Object* ball = s.createObject("Ball");
        ball->setLocalPosition(Vec3(-3, 0, 0));
        ball->addComponent<SphereCollider>()->radius = 0.5f;
    });
    // Turned by 45 degrees, the board's bounds reach about 10.6 to either side of x = 10 and so
    // begin near -0.6, ahead of the crate's face at 4.5. Choosing by bounds, or stopping at the
    // first one entered, would name the board.
    auto hit = world->raycast(Vec3(0), Vec3(1, 0, 0), 30);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "Crate");
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    // Starting inside a collider, box or not, looks out of it.
    auto fromCrate = world->raycast(Vec3(5, 0, 0), Vec3(1, 0, 0), 30);
    ASSERT_TRUE(fromCrate.has_value());
    EXPECT_EQ(fromCrate->object->name(), "Board");
    auto fromBall = world->raycast(Vec3(-3, 0, 0), Vec3(1, 0, 0), 30);
    ASSERT_TRUE(fromBall.has_value());
    EXPECT_EQ(fromBall->object->name(), "Crate");
}

TEST_F(QueryTest, RaysNameTheChildColliderOfABodyTheyHit) {
    RigidBody* body = nullptr;
    Collider *front = nullptr, *top = nullptr;
    load([&](Scene& s) {
        Object* o = s.createObject("Shelf");
        o->setLocalPosition(Vec3(0, 0, 5));
        body = o->addComponent<RigidBody>();
        body->useGravity = false;
        front = o->addComponent<BoxCollider>();
        // The child has a collider but no body of its own, so its shape belongs to the body on its
        // parent; a hit must still name the child's collider and object.
        Object* upper = s.createObject("Upper", o);
        upper->setLocalPosition(Vec3(0, 2, 0));
        top = upper->addComponent<BoxCollider>();
    });
    auto low = world->raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 20);
    auto high = world->raycast(Vec3(0, 2, 0), Vec3(0, 0, 1), 20);
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->collider, front);
    EXPECT_EQ(high->collider, top);
    EXPECT_EQ(high->object, &top->object());
    EXPECT_EQ(low->body, body);
    EXPECT_EQ(high->body, body);
    EXPECT_EQ(top->attachedBody(), body);
    EXPECT_NEAR(high->distance, 4.5f, 1e-3f);
}

TEST_F(QueryTest, DownwardSphereCastFindsTheSlopeNormal) {
    load([&](Scene& s) {
        floor(s);
        box(s, "Slope", Vec3(0, 1, 0), Vec3(4, 0.2f, 4), Vec3(0, 0, 30));
    });
    auto hit = world->sphereCastDown(Vec3(0, 5, 0), 0.25f, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "Slope");
    EXPECT_NEAR(angleBetweenDegrees(hit->normal, kUp), 30.0f, 0.5f);
    EXPECT_LT(hit->normal.x, 0);  // a slope rising towards +X faces -X
    // The centre stops one radius off the surface along the normal.
    float surfaceY = 1 + 0.1f / std::cos(glm::radians(30.0f));
    // At x = 0 the surface is at 1 + 0.1 / 0.866 = 1.115 and the centre 0.25 / 0.866 = 0.289 above
    // it, so the cast should report about 5 - 1.404 = 3.596.
    float centreY = surfaceY + 0.25f / std::cos(glm::radians(30.0f));
    EXPECT_NEAR(5 - hit->distance, centreY, 0.01f);
    // Flat floor elsewhere, and nothing within a too-short reach.
    auto flat = world->sphereCastDown(Vec3(10, 5, 0), 0.25f, 10);
    ASSERT_TRUE(flat.has_value());
    EXPECT_NEAR(flat->normal.y, 1.0f, 1e-3f);
    // Distance is how far the centre travels, 5 - 0.25 = 4.75, not the 5 m down to the floor, so a
    // reach of 4.5 finds nothing.
    EXPECT_NEAR(flat->distance, 4.75f, 0.01f);
    EXPECT_FALSE(world->sphereCastDown(Vec3(10, 5, 0), 0.25f, 4.5f).has_value());
}

TEST_F(QueryTest, StaticCollidersFollowTheirObjectsWhenGameCodeMovesThem) {
    Object* panel = nullptr;
    load([&](Scene& s) {
        Object* frame = s.createObject("Frame");
        panel = box(s, "Panel", Vec3(0), Vec3(1, 1, 0.1f));
        // The frame is still at the origin here, so the panel's pose is the same whether parenting
        // keeps the local or the world one. Moving the frame afterwards carries the panel to z =
        // 3.
        panel->setParent(frame);
        frame->setLocalPosition(Vec3(0, 0, 3));
    });
    ASSERT_TRUE(world->raycast(Vec3(0), Vec3(0, 0, 1), 10).has_value());
    // Moving the parent moves the collider: at once after syncTransforms, or by the next frame.
    panel->parent()->setLocalPosition(Vec3(5, 0, 3));
    world->syncTransforms();
    EXPECT_FALSE(world->raycast(Vec3(0), Vec3(0, 0, 1), 10).has_value());
    panel->parent()->setLocalPosition(Vec3(0, 0, 6));
    run(1);
    auto hit = world->raycast(Vec3(0), Vec3(0, 0, 1), 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 5.95f, 1e-3f);
}

TEST_F(QueryTest, TriangleMeshesAreHitFromEitherSide) {
    load([&](Scene& s) {
        Object* o = s.createObject("Shell");
        auto* mesh = o->addComponent<MeshCollider>();
        mesh->vertices = {{-2, -2, 4}, {2, -2, 4}, {2, 2, 4}, {-2, 2, 4}};
        // Both triangles wind to a normal of +Z, so the ray travelling along +Z only gets -Z if
        // the normal is turned to face where it came from. The rays meet the diagonal that the two
        // triangles share; as they lie in one plane, either one gives the same answer.
        mesh->indices = {0, 1, 2, 0, 2, 3};
    });
    auto front = world->raycast(Vec3(0), Vec3(0, 0, 1), 10);
    auto back = world->raycast(Vec3(0, 0, 8), Vec3(0, 0, -1), 10);
    ASSERT_TRUE(front && back);
    EXPECT_NEAR(front->distance, 4, 1e-3f);
    EXPECT_NEAR(back->distance, 4, 1e-3f);
    EXPECT_NEAR(front->normal.z, -1, 1e-3f);
    EXPECT_NEAR(back->normal.z, 1, 1e-3f);
}

}  // namespace
}  // namespace hm::testing
