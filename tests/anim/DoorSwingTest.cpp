#include "platform/anim/AnimationController.h"
#include "platform/anim/DoorSwing.h"
#include "tests/physics/PhysicsFixture.h"

namespace hm::testing {
namespace {

struct Walker : Component {
    Vec3 walk{0};
    void onPhysicsStep() override {
        float dt = engine().clock().deltaTime();
        object().getComponent<CapsuleMover>()->move(walk * dt + Vec3(0, -1, 0) * dt);
    }
};

// A door in the plane z = 0: its hinge at x = 0, its 1 m panel reaching to x = 1 when closed.
// Opening swings the panel towards -Z, out of the doorway x = 0.1 .. 1.
class DoorSwingTest : public PhysicsFixture {
  protected:
    void build(Scene& s) {
        floor(s);
        Object* door = s.createObject("Door");
        controller = door->addComponent<AnimationController>();
        swing = door->addComponent<DoorSwing>();
        swing->hinge = "Hinge";
        Object* hinge = s.createObject("Hinge", door);
        Object* panel = s.createObject("Panel", hinge);
        panel->setLocalPosition(Vec3(0.5f, 1, 0));
        panel->addComponent<BoxCollider>()->size = Vec3(1, 2, 0.05f);
    }
    bool doorwayBlocked() {
        auto hit = world->raycast(Vec3(0.5f, 1, -3), Vec3(0, 0, 1), 6);
        return hit && hit->object->name() == "Panel";
    }

    AnimationController* controller = nullptr;
    DoorSwing* swing = nullptr;
};

TEST_F(DoorSwingTest, SwingsOpenAtItsSpeedFreesTheDoorwayAndClosesAgain) {
    load([&](Scene& s) { build(s); });
    run(5);
    EXPECT_TRUE(swing->isClosed());
    EXPECT_TRUE(doorwayBlocked());

    controller->setBool("OpenDoor", true);
    run(10);  // 0.2 s at 180 degrees per second
    EXPECT_NEAR(swing->angle(), 36.0f, 0.01f);
    EXPECT_TRUE(swing->isMoving());
    run(30);
    EXPECT_TRUE(swing->isFullyOpen());
    EXPECT_FALSE(swing->isMoving());
    EXPECT_FLOAT_EQ(swing->openFraction(), 1.0f);
    Object* panel = scene().findPath("Door/Hinge/Panel");
    // The panel's far edge now points 95 degrees round from +X, towards -Z.
    Vec3 edge = panel->transformPoint(Vec3(0.5f, 0, 0)) - panel->parent()->position();
    EXPECT_NEAR(angleBetweenDegrees(edge * Vec3(1, 0, 1), kRight), 95.0f, 0.1f);
    EXPECT_LT(edge.z, 0);
    EXPECT_FALSE(doorwayBlocked());

    controller->setBool("OpenDoor", false);
    run(40);
    EXPECT_TRUE(swing->isClosed());
    EXPECT_TRUE(doorwayBlocked());
}

TEST_F(DoorSwingTest, AClosedDoorStopsAWalkerAndAnOpenOneLetsItThrough) {
    Walker* walker = nullptr;
    load([&](Scene& s) {
        build(s);
        Object* p = s.createObject("Player");
        p->setLocalPosition(Vec3(0.55f, 0.92f, -2));
        p->addComponent<CapsuleMover>();
        walker = p->addComponent<Walker>();
    });
    walker->walk = Vec3(0, 0, 1.5f);
    run(100);
    Object& player = walker->object();
    EXPECT_LT(player.position().z, -0.3f);  // held at the panel
    controller->setBool("OpenDoor", true);
    run(100);
    EXPECT_GT(player.position().z, 1.0f);
}

TEST_F(DoorSwingTest, AnUnsetParameterReadsAsClosed) {
    load([&](Scene& s) { build(s); });
    swing->parameter = "Unlocked";
    controller->setBool("OpenDoor", true);
    run(30);
    EXPECT_TRUE(swing->isClosed());
    EXPECT_FALSE(controller->hasParameter("Unlocked"));
    EXPECT_FALSE(controller->getBool("Unlocked"));
    EXPECT_EQ(controller->getFloat("Unlocked"), 0.0f);
    controller->setBool("Unlocked", true);
    run(30);
    EXPECT_GT(swing->angle(), 90.0f);
}

}  // namespace
}  // namespace hm::testing
