#include <cmath>
#include <vector>

#include "tests/physics/PhysicsFixture.h"

namespace hm::testing {
namespace {

// Drives a mover the way the player controller will: a walking velocity across, gravity down,
// one move per physics step. Records what every move reported.
struct Walker : Component {
    Vec3 walk{0};
    float verticalSpeed = 0;
    bool gravity = true;
    std::vector<unsigned> flags;
    std::vector<bool> grounded;
    std::vector<MoverContact> contacts;
    std::function<void(const MoverContact&)> onContact;

    void onPhysicsStep() override {
        auto* mover = object().getComponent<CapsuleMover>();
        float dt = engine().clock().deltaTime();
        if (gravity) verticalSpeed -= 9.81f * dt;
        unsigned f = mover->move(walk * dt + Vec3(0, verticalSpeed * dt, 0));
        if (mover->isGrounded() && verticalSpeed < 0) verticalSpeed = -1.0f;
        if (f & CollisionFlags::Above && verticalSpeed > 0) verticalSpeed = 0;
        flags.push_back(f);
        grounded.push_back(mover->isGrounded());
    }
    void onMoverContact(const MoverContact& c) override {
        contacts.push_back(c);
        if (onContact) onContact(c);
    }
    bool anyFlag(unsigned bit) const {
        for (unsigned f : flags)
            if (f & bit) return true;
        return false;
    }
};

class MoverTest : public PhysicsFixture {
  protected:
    // A mover standing with its feet at `feet`.
    Walker* spawn(Scene& s, const Vec3& feet) {
        Object* o = s.createObject("Player");
        o->setLayer(layers::index("Player"));
        o->setLocalPosition(feet + Vec3(0, 0.9f + 0.02f, 0));
        mover = o->addComponent<CapsuleMover>();
        return walker = o->addComponent<Walker>();
    }
    float feet() const { return mover->object().position().y - 0.9f; }

    CapsuleMover* mover = nullptr;
    Walker* walker = nullptr;
};

TEST_F(MoverTest, WalksAcrossAFloorAtTheAskedSpeedAndStaysGrounded) {
    load([&](Scene& s) {
        floor(s);
        spawn(s, Vec3(0, 0, 0));
    });
    run(10);  // settle
    ASSERT_TRUE(mover->isGrounded());
    walker->walk = Vec3(2, 0, 0);
    float startX = mover->object().position().x;
    run(50);  // one second
    EXPECT_NEAR(mover->object().position().x - startX, 2.0f, 0.01f);
    EXPECT_NEAR(feet(), 0.02f, 0.01f);
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_EQ(mover->collisionFlags(), unsigned(CollisionFlags::Below));
    EXPECT_NEAR(mover->velocity().x, 2.0f, 0.01f);
    EXPECT_NEAR(mover->velocity().z, 0.0f, 1e-4f);
}

TEST_F(MoverTest, StopsAtAWallAndSlidesAlongIt) {
    load([&](Scene& s) {
        floor(s);
        box(s, "Wall", Vec3(2, 1.5f, 0), Vec3(0.2f, 3, 20));
        spawn(s, Vec3(0, 0, 0));
    });
    run(5);
    walker->walk = Vec3(3, 0, 3);
    run(100);
    Vec3 p = mover->object().position();
    // Wall face at x = 1.9; the capsule keeps its radius plus the skin away.
    EXPECT_NEAR(p.x, 1.9f - 0.3f - 0.02f, 0.02f);
    EXPECT_GT(p.z, 5.0f);  // kept going along the wall
    EXPECT_TRUE(walker->anyFlag(CollisionFlags::Sides));
    EXPECT_TRUE(mover->isGrounded());
}

TEST_F(MoverTest, SettlesInACornerWithoutJitter) {
    load([&](Scene& s) {
        floor(s);
        box(s, "WallX", Vec3(2, 1.5f, 0), Vec3(0.2f, 3, 10));
        box(s, "WallZ", Vec3(0, 1.5f, 2), Vec3(10, 3, 0.2f));
        spawn(s, Vec3(0, 0, 0));
    });
    run(5);
    walker->walk = Vec3(4, 0, 2.5f);  // into the corner, mostly at the X wall
    run(60);
    Vec3 settled = mover->object().position();
    run(10);
    Vec3 p = mover->object().position();
    EXPECT_LT(glm::length(p - settled), 1e-3f);
    EXPECT_NEAR(p.x, 1.9f - 0.32f, 0.02f);
    EXPECT_NEAR(p.z, 1.9f - 0.32f, 0.02f);
    EXPECT_NEAR(glm::length(mover->velocity()), 0, 0.05f);
}

TEST_F(MoverTest, NeverPassesThroughAThinWallAtTenMetresPerSecond) {
    load([&](Scene& s) {
        floor(s);
        box(s, "Board", Vec3(1, 1.5f, 0), Vec3(0.1f, 3, 4));
        spawn(s, Vec3(0, 0, 0));
    });
    run(5);
    walker->walk = Vec3(10, 0, 0);  // 0.2 m per step: twice the board's thickness
    run(30);
    EXPECT_LT(mover->object().position().x, 0.95f - 0.3f);
    EXPECT_TRUE(walker->anyFlag(CollisionFlags::Sides));
}

// Ten 0.18 m risers with 0.28 m treads, rising along +X from x = 1.
void staircase(Scene& s, Object* (*box)(Scene&, const std::string&, const Vec3&, const Vec3&, const Vec3&)) {
    for (int i = 0; i < 10; ++i) {
        float top = 0.18f * float(i + 1);
        float x = 1.0f + 0.28f * float(i);
        // Each step is a block down to the floor, reaching under the next ones.
        box(s, "Step" + std::to_string(i), Vec3(x + 2.0f, top / 2, 0), Vec3(4.0f, top, 2), Vec3(0));
    }
}

TEST_F(MoverTest, ClimbsHouseStairsAndComesBackDownGrounded) {
    load([&](Scene& s) {
        floor(s);
        staircase(s, &PhysicsFixture::box);
        spawn(s, Vec3(0, 0, 0));
    });
    run(5);
    walker->walk = Vec3(1.5f, 0, 0);
    run(150);  // 4.5 m: past the top step
    EXPECT_NEAR(feet(), 1.8f + 0.02f, 0.03f);
    EXPECT_TRUE(mover->isGrounded());

    // Down again: the snap keeps it on the stairs, never airborne for more than a step.
    walker->grounded.clear();
    walker->walk = Vec3(-1.5f, 0, 0);
    run(150);
    EXPECT_NEAR(feet(), 0.02f, 0.03f);
    int airborne = 0, longest = 0;
    for (bool g : walker->grounded) {
        airborne = g ? 0 : airborne + 1;
        longest = std::max(longest, airborne);
    }
    EXPECT_LE(longest, 1);
}

TEST_F(MoverTest, DoesNotStepUpSlopesSteeperThanTheLimit) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{20, true}, Case{65, false}}) {
        SCOPED_TRACE(c.degrees);
        load([&](Scene& s) {
            floor(s);
            // A long ramp rising along +X from x = 1.
            float length = 6;
            float a = glm::radians(c.degrees);
            Vec3 mid(1 + std::cos(a) * length / 2, std::sin(a) * length / 2, 0);
            box(s, "Ramp", mid - Vec3(-std::sin(a), std::cos(a), 0) * 0.25f, Vec3(length, 0.5f, 4),
                Vec3(0, 0, c.degrees));
            spawn(s, Vec3(0, 0, 0));
        });
        run(5);
        walker->walk = Vec3(1.5f, 0, 0);
        run(150);
        if (c.climbs)
            EXPECT_GT(feet(), 1.0f);
        else
            EXPECT_LT(feet(), 0.5f);
    }
}

TEST_F(MoverTest, FallsOffAnEdgeAndLands) {
    load([&](Scene& s) {
        floor(s);
        box(s, "Platform", Vec3(0, 0.75f, 0), Vec3(2, 1.5f, 2));
        spawn(s, Vec3(0, 1.5f, 0));
    });
    run(5);
    ASSERT_TRUE(mover->isGrounded());
    walker->grounded.clear();
    walker->walk = Vec3(2, 0, 0);
    run(60);
    // Airborne for a while in the middle, grounded again on the floor at the end.
    size_t firstAir = 0;
    while (firstAir < walker->grounded.size() && walker->grounded[firstAir]) ++firstAir;
    ASSERT_LT(firstAir, walker->grounded.size());
    size_t landed = firstAir;
    while (landed < walker->grounded.size() && !walker->grounded[landed]) ++landed;
    EXPECT_GE(landed - firstAir, 5u);  // a 1.5 m drop takes over 0.1 s
    EXPECT_LT(landed, walker->grounded.size());
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_NEAR(feet(), 0.02f, 0.02f);
}

TEST_F(MoverTest, ReportsAboveWhenJumpingIntoACeiling) {
    load([&](Scene& s) {
        floor(s);
        box(s, "Ceiling", Vec3(0, 2.5f, 0), Vec3(10, 0.2f, 10));
        spawn(s, Vec3(0, 0, 0));
    });
    run(5);
    walker->verticalSpeed = 5;  // a jump that would rise 1.2 m; the ceiling is 0.5 m above the head
    walker->flags.clear();
    run(15);
    EXPECT_TRUE(walker->anyFlag(CollisionFlags::Above));
    EXPECT_LT(mover->object().position().y + 0.9f, 2.4f);  // head below the ceiling's underside
    run(40);
    EXPECT_TRUE(mover->isGrounded());
}

TEST_F(MoverTest, TellsItsObjectAboutTheBodyItRanInto) {
    RigidBody* crate = nullptr;
    load([&](Scene& s) {
        floor(s);
        // Taller than a step, so it is pushed rather than climbed.
        Object* c = box(s, "Crate", Vec3(1.5f, 0.4f, 0), Vec3(0.8f, 0.8f, 0.8f));
        crate = c->addComponent<RigidBody>();
        crate->mass = 5;
        spawn(s, Vec3(0, 0, 0));
    });
    run(20);
    int pushes = 0;
    walker->onContact = [&](const MoverContact& c) {
        if (!c.body) return;
        // What the player's push does: shove the body along the walking direction.
        ++pushes;
        c.body->setVelocity(Vec3(c.moveDirection.x, 0, c.moveDirection.z) * 1.5f);
    };
    walker->walk = Vec3(1.5f, 0, 0);
    run(50);
    ASSERT_GT(pushes, 0);
    const MoverContact* hit = nullptr;
    for (auto& c : walker->contacts)
        if (c.body) hit = &c;
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->body, crate);
    EXPECT_EQ(hit->object, &crate->object());
    EXPECT_EQ(hit->collider, crate->object().getComponent<BoxCollider>());
    EXPECT_GT(hit->moveDirection.x, 0.9f);
    EXPECT_LT(hit->normal.x, -0.9f);                // the crate's face looks back at the mover
    EXPECT_GT(crate->object().position().x, 1.8f);  // it was pushed along
    // The floor is touched too, without a body.
    bool floorTouched = false;
    for (auto& c : walker->contacts)
        if (c.object->name() == "Floor") floorTouched = !c.body;
    EXPECT_TRUE(floorTouched);
}

TEST_F(MoverTest, WalksThroughLayersItDoesNotCollideWith) {
    load([&](Scene& s) {
        floor(s);
        Object* wall = box(s, "Curtain", Vec3(1, 1.5f, 0), Vec3(0.2f, 3, 4));
        wall->setLayer(layers::index("Glass"));
        spawn(s, Vec3(0, 0, 0));
    });
    world->setLayersCollide(layers::index("Player"), layers::index("Glass"), false);
    run(5);
    walker->walk = Vec3(2, 0, 0);
    run(50);
    EXPECT_GT(mover->object().position().x, 1.5f);
}

TEST_F(MoverTest, IsPushedOutOfAColliderThatMovedIntoIt) {
    Object* block = nullptr;
    load([&](Scene& s) {
        floor(s);
        block = box(s, "Block", Vec3(3, 1, 0), Vec3(1, 2, 2));
        spawn(s, Vec3(0, 0, 0));
    });
    run(5);
    // The block's face lands 0.1 m into the capsule.
    block->setLocalPosition(Vec3(0.3f + 0.5f - 0.1f, 1, 0));
    run(2);
    Vec3 p = mover->object().position();
    EXPECT_LT(p.x, 0.2f - 0.3f + 0.01f);
    EXPECT_NEAR(feet(), 0.02f, 0.03f);
}

}  // namespace
}  // namespace hm::testing
