/*
 * Moves colliders into, out of and around a trigger box and checks the exact list of enter and
 * leave events that each side hears. The scene is built in load(), movement comes from components
 * or from direct calls between frames, and events go out only while run() steps the world, so logs
 * are read after it. Recorders on the zone and on the visitor keep their own lists, and comparing
 * whole lists catches repeated or misordered events as well as absent ones.
 */
#include <string>
#include <vector>

#include "tests/physics/PhysicsFixture.h"

namespace hm::testing {
namespace {

// Writes down every trigger event its object receives.
struct Recorder : Component {
    std::vector<std::string> log;
    void onTriggerEnter(Collider& other) override { log.push_back("enter " + other.object().name()); }
    void onTriggerLeave(Collider& other) override { log.push_back("leave " + other.object().name()); }
};

// Moves its object at a steady velocity from game code, once per frame.
struct Slider : Component {
    Vec3 velocity{0};
    void onUpdate() override {
        object().setPosition(object().position() + velocity * engine().clock().deltaTime());
    }
};

// Moves through the capsule mover inside the physics step, where Slider sets the position in the
// frame update. It adds no gravity, so the capsule stays level with the zone.
struct Flyer : Component {
    Vec3 velocity{0};
    void onPhysicsStep() override {
        object().getComponent<CapsuleMover>()->move(velocity * engine().clock().deltaTime());
    }
};

class TriggerTest : public PhysicsFixture {
  protected:
    // A 2 m trigger cube centred at x = 5, with a recorder.
    Recorder* zone(Scene& s) {
        Object* z = box(s, "Zone", Vec3(5, 0, 0), Vec3(2, 2, 2));
        z->getComponent<BoxCollider>()->isTrigger = true;
        return z->addComponent<Recorder>();
    }
    Object* visitor(Scene& s, const Vec3& at) {
        Object* v = s.createObject("Visitor");
        v->setLocalPosition(at);
        // Stored here, while zone() leaves it to the caller to keep the recorder it returns. Both
        // pointers belong to the scene being built, so every load has to set them again.
        visitorLog = v->addComponent<Recorder>();
        return v;
    }
    Recorder* zoneLog = nullptr;
    Recorder* visitorLog = nullptr;
};

const std::vector<std::string> kCrossed = {"enter Visitor", "leave Visitor"};

TEST_F(TriggerTest, EveryKindOfColliderEntersAndLeavesExactlyOncePerCrossing) {
    enum Kind { MovedByCode, Kinematic, FreeBody, Mover, OtherTrigger };
    for (Kind kind : {MovedByCode, Kinematic, FreeBody, Mover, OtherTrigger}) {
        SCOPED_TRACE(int(kind));
        load([&](Scene& s) {
            zoneLog = zone(s);
            Object* v = visitor(s, Vec3(0, 0, 0));
            const Vec3 speed(5, 0, 0);  // 0.1 m per step through a 2 m zone
            switch (kind) {
                case MovedByCode:
                    v->addComponent<SphereCollider>()->radius = 0.25f;
                    v->addComponent<Slider>()->velocity = speed;
                    break;
                case Kinematic: {
                    v->addComponent<SphereCollider>()->radius = 0.25f;
                    v->addComponent<RigidBody>()->isKinematic = true;
                    v->addComponent<Slider>()->velocity = speed;
                    break;
                }
                case FreeBody: {
                    v->addComponent<SphereCollider>()->radius = 0.25f;
                    auto* b = v->addComponent<RigidBody>();
                    // Falling freely for the 1.2 s of the first run would drop the body about 7 m,
                    // well below a zone that reaches only 1 m down.
                    b->useGravity = false;
                    b->angularDrag = 0;
                    break;
                }
                case Mover:
                    v->addComponent<CapsuleMover>();
                    v->addComponent<Flyer>()->velocity = speed;
                    break;
                case OtherTrigger: {
                    auto* c = v->addComponent<SphereCollider>();
                    c->radius = 0.25f;
                    c->isTrigger = true;
                    v->addComponent<Slider>()->velocity = speed;
                    break;
                }
            }
        });
        // The free body has no component to drive it, so one push after the load has to carry it
        // through the zone.
        if (kind == FreeBody) scene().find("Visitor")->getComponent<RigidBody>()->setVelocity(Vec3(5, 0, 0));
        run(60);  // x = 6: inside, half way out
        EXPECT_EQ(zoneLog->log, std::vector<std::string>{"enter Visitor"});
        // The pair counts once although both objects log it. The same world serves every kind in
        // the loop, so a contact left over from an earlier scene would show up here.
        EXPECT_EQ(world->triggerContactCount(), 1u);
        run(60);
        EXPECT_GT(scene().find("Visitor")->position().x, 9.0f);
        EXPECT_EQ(zoneLog->log, kCrossed);
        EXPECT_EQ(visitorLog->log, (std::vector<std::string>{"enter Zone", "leave Zone"}));
        EXPECT_EQ(world->triggerContactCount(), 0u);
    }
}

TEST_F(TriggerTest, AMovingTriggerSweepsOverStillCollidersOnce) {
    load([&](Scene& s) {
        zoneLog = zone(s);
        // Replaces the x = 5 given by zone() before any step has run, so the zone never counts as
        // having started where the mover stands.
        zoneLog->object().setLocalPosition(Vec3(-3, 0, 0));
        zoneLog->object().addComponent<Slider>()->velocity = Vec3(5, 0, 0);
        visitor(s, Vec3(2, 0, 0))->addComponent<SphereCollider>()->radius = 0.25f;
        Object* mover = s.createObject("Mover");
        mover->setLocalPosition(Vec3(5, 0, 0));
        mover->addComponent<CapsuleMover>();
    });
    run(120);  // the zone travels 12 m, over both
    // The order is fixed by the distances: the zone's rear face clears the visitor when its centre
    // passes 2 + 0.25 + 1 = 3.25, before its front face, 1 m ahead, gets to the mover at x = 5.
    EXPECT_EQ(zoneLog->log,
              (std::vector<std::string>{"enter Visitor", "leave Visitor", "enter Mover", "leave Mover"}));
    EXPECT_EQ(visitorLog->log, (std::vector<std::string>{"enter Zone", "leave Zone"}));
}

TEST_F(TriggerTest, AColliderInsideWhenTheSceneStartsEntersAtTheFirstStep) {
    load([&](Scene& s) {
        zoneLog = zone(s);
        visitor(s, Vec3(5, 0, 0))->addComponent<BoxCollider>();
    });
    EXPECT_TRUE(zoneLog->log.empty());
    run(1);
    EXPECT_EQ(zoneLog->log, std::vector<std::string>{"enter Visitor"});
    EXPECT_EQ(visitorLog->log, std::vector<std::string>{"enter Zone"});
    run(20);  // staying inside sends nothing more
    EXPECT_EQ(zoneLog->log.size(), 1u);
}

// Moved in one jump from inside a zone to far off, and back: nothing near it at either end
// may be all that is looked at.
TEST_F(TriggerTest, AJumpOutOfAZoneToFarAwayLeavesItAndAJumpBackEntersAgain) {
    Object* v = nullptr;
    load([&](Scene& s) {
        zoneLog = zone(s);
        v = visitor(s, Vec3(5, 0, 0));
        v->addComponent<BoxCollider>();
    });
    run(1);
    v->setPosition(Vec3(500, 0, 0));
    run(1);
    // Half a metre higher is still inside, as the zone spans -1 to 1 in y.
    v->setPosition(Vec3(5, 0.5f, 0));
    run(1);
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter Visitor", "leave Visitor", "enter Visitor"}));
}

TEST_F(TriggerTest, HidingOrRemovingAColliderEndsItsContactsAtTheNextStep) {
    Object* v = nullptr;
    load([&](Scene& s) {
        zoneLog = zone(s);
        v = visitor(s, Vec3(5, 0, 0));
        v->addComponent<SphereCollider>();
    });
    run(2);
    v->setActive(false);
    EXPECT_EQ(zoneLog->log, std::vector<std::string>{"enter Visitor"});  // not yet
    run(1);
    EXPECT_EQ(zoneLog->log, kCrossed);
    EXPECT_EQ(visitorLog->log, std::vector<std::string>{"enter Zone"});  // hidden: hears nothing
    run(5);
    v->setActive(true);
    run(1);
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter Visitor", "leave Visitor", "enter Visitor"}));

    v->removeAfter(0);
    run(1);  // removed at the end of this frame
    run(1);  // the leave goes out here
    // The recorder reads the visitor's name while handling this last leave, so the removed object
    // must stay readable until the event has gone out. The visitor's own log goes with it and is
    // not read again.
    EXPECT_EQ(zoneLog->log,
              (std::vector<std::string>{"enter Visitor", "leave Visitor", "enter Visitor", "leave Visitor"}));
    EXPECT_EQ(world->triggerContactCount(), 0u);
    run(10);
    EXPECT_EQ(zoneLog->log.size(), 4u);
}

TEST_F(TriggerTest, HidingAndShowingWithinOneFrameKeepsTheContact) {
    Object* v = nullptr;
    load([&](Scene& s) {
        zoneLog = zone(s);
        v = visitor(s, Vec3(5, 0, 0));
        v->addComponent<SphereCollider>();
    });
    run(2);
    // The overlap is the same before and after these two calls, so a check that only compared
    // overlaps from step to step would send nothing.
    v->setActive(false);
    v->setActive(true);
    run(2);
    // Ended and begun again: one leave, one enter, in that order.
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter Visitor", "leave Visitor", "enter Visitor"}));
}

TEST_F(TriggerTest, LayersThatDoNotCollideSendNoEvents) {
    load([&](Scene& s) {
        zoneLog = zone(s);
        zoneLog->object().setLayer(layers::index("Triggers"));
        Object* v = visitor(s, Vec3(5, 0, 0));
        v->setLayer(layers::index("Items"));
        v->addComponent<SphereCollider>();
    });
    world->setLayersCollide(layers::index("Items"), layers::index("Triggers"), false);
    // Asked with the layers the other way round: the setting holds for the pair, in either order.
    EXPECT_FALSE(world->layersCollide(layers::index("Triggers"), layers::index("Items")));
    run(5);
    EXPECT_TRUE(zoneLog->log.empty());
    world->setLayersCollide(layers::index("Items"), layers::index("Triggers"), true);
    // Nothing has moved since the layers were allowed to collide again, so the pair must be found
    // without waiting for either object to move.
    run(1);
    EXPECT_EQ(zoneLog->log, std::vector<std::string>{"enter Visitor"});
}

TEST_F(TriggerTest, ABoxCornerNearTheZoneIsNotInsideIt) {
    // The boxes' bounds overlap, the rotated shapes do not: only the exact test can tell.
    load([&](Scene& s) {
        zoneLog = zone(s);
        // The zone's corner is at (6, 1), 0.3 * 1.414 = 0.424 from this centre along the diagonal.
        // The turned box's face is only 0.3 out that way, leaving a gap of about 0.12, while its
        // bounds reach 0.424 along each axis, down to 5.876 and 0.876, and so cross the zone's.
        Object* v = visitor(s, Vec3(6.3f, 1.3f, 0));
        v->setLocalEulerDegrees(Vec3(0, 0, 45));
        v->addComponent<BoxCollider>()->size = Vec3(0.6f, 0.6f, 0.6f);
    });
    run(3);
    EXPECT_TRUE(zoneLog->log.empty());
}

}  // namespace
}  // namespace hm::testing
