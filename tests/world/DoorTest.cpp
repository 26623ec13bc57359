/*
 * Checks doors, padlocks and the enemy's doorway trigger in small scenes built from code. The door
 * script sets a flag on an animator and the swing follows it over time, so the tests check isOpen
 * at once and the leaf's position after a second. Opening a padlock changes whether the door is
 * unlocked but does not move it, while the trigger opens the door for the enemy whether it is
 * locked or not. Scenes are built inside load(), and frames have to run before the references that
 * components look up themselves are checked.
 */
#include <gtest/gtest.h>

#include "platform/anim/DoorSwing.h"
#include "tests/world/WorldFixture.h"
#include "world/DoorContrScript.h"
#include "world/EnemyOpenDoor.h"
#include "world/LockControl.h"

namespace hm::test {
namespace {

struct DoorParts {
    Object* object = nullptr;
    DoorContrScript* control = nullptr;
    AnimationController* animator = nullptr;
    DoorSwing* swing = nullptr;
};

class DoorTest : public WorldFixture {
  protected:
    // A 1 m door hinged at its object's position, swinging about +Y.
    static DoorParts door(Scene& s, const Vec3& hinge, Object* parent = nullptr) {
        DoorParts d;
        d.object = s.createObject("Door", parent);
        d.object->setLocalPosition(hinge);
        d.object->setTag("Door");
        d.object->setLayer(layers::index("DoorMainLayer"));
        auto* leaf = d.object->addComponent<BoxCollider>();
        leaf->size = Vec3(1, 2.1f, 0.08f);
        // Centring the box at half its width and height puts the hinge edge at x = 0 and the
        // bottom at y = 0, so turning the object swings the leaf about its edge.
        leaf->center = Vec3(0.5f, 1.05f, 0);
        d.animator = d.object->addComponent<AnimationController>();
        d.swing = d.object->addComponent<DoorSwing>();
        // The script's animator is not set here: it has to find the one on its own object at
        // start-up, which the first test checks.
        d.control = d.object->addComponent<DoorContrScript>();
        return d;
    }
    // A padlock hung on the door's face, held still by a kinematic body.
    static LockControl* padlock(Scene& s, DoorParts& d) {
        // Hung as a child of the door and given no explicit reference; its script has to fill the
        // door field at start-up.
        Object* o = s.createObject("Padlock", d.object);
        o->setLocalPosition(Vec3(0.85f, 1.0f, 0.12f));
        o->setTag("Lock");
        o->setLayer(layers::index("LockLayer"));
        o->addComponent<BoxCollider>()->size = Vec3(0.08f, 0.12f, 0.04f);
        auto* body = o->addComponent<RigidBody>();
        body->isKinematic = true;
        body->mass = 0.3f;
        return o->addComponent<LockControl>();
    }
    // An enemy door trigger around the doorway at the origin, with its door inside it.
    EnemyOpenDoor* enemyDoorway(Scene& s, DoorParts& d) {
        Object* t = s.createObject("EnemyDoorTrigger");
        t->setLayer(layers::index("Triggers"));
        auto* volume = t->addComponent<BoxCollider>();
        volume->isTrigger = true;
        // Reaches from z = -1.5 to 1.5, so a visitor at z = 0.8 is inside while one at -5 or 5 is
        // well outside.
        volume->size = Vec3(2, 2.2f, 3);
        volume->center = Vec3(0, 1.1f, 0);
        d = door(s, Vec3(-0.5f, 0, 0), t);
        return t->addComponent<EnemyOpenDoor>();
    }
    // A solid upright visitor moved about by the test.
    static Object* visitor(Scene& s, const std::string& tag, const Vec3& at) {
        Object* o = s.createObject("Visitor");
        o->setTag(tag);
        o->setLocalPosition(at);
        auto* c = o->addComponent<CapsuleCollider>();
        c->radius = 0.35f;
        c->height = 1.9f;
        c->center = Vec3(0, 0.95f, 0);
        return o;
    }
};

TEST_F(DoorTest, OpenAndCloseDriveTheSwingThroughOpenDoor) {
    DoorParts d;
    load([&](Scene& s) {
        house(s);
        d = door(s, Vec3(0));
    });
    frames(1);
    EXPECT_EQ(d.control->animator, d.animator);
    ASSERT_TRUE(d.swing->isClosed());

    d.control->OpenDoor();
    EXPECT_TRUE(d.control->isOpen);
    EXPECT_TRUE(d.animator->getBool("OpenDoor"));
    seconds(1);
    EXPECT_TRUE(d.swing->isFullyOpen());

    // Telling an open door to open again changes nothing.
    d.control->OpenDoor();
    EXPECT_TRUE(d.control->isOpen);
    EXPECT_TRUE(d.swing->isFullyOpen());

    d.control->CloseDoor();
    EXPECT_FALSE(d.control->isOpen);
    EXPECT_FALSE(d.animator->getBool("OpenDoor"));
    seconds(1);
    EXPECT_TRUE(d.swing->isClosed());
}

TEST_F(DoorTest, OpeningThePadlockUnlocksTheDoorButLeavesItShut) {
    DoorParts d;
    LockControl* lock = nullptr;
    load([&](Scene& s) {
        house(s);
        d = door(s, Vec3(0));
        d.control->isUnlocked = false;
        lock = padlock(s, d);
    });
    seconds(0.5);
    Object& padlockObject = lock->object();
    EXPECT_EQ(lock->door, d.control);
    EXPECT_TRUE(lock->lockBody->isKinematic);
    // Kept for an exact comparison: opening must detach the padlock without shifting it, and only
    // the frames after that let it fall.
    const Vec3 hung = padlockObject.position();
    seconds(0.5);
    EXPECT_EQ(padlockObject.position(), hung);  // a hanging padlock stays put

    lock->OpenLock();
    const double opened = now();
    EXPECT_TRUE(d.control->isUnlocked);
    EXPECT_FALSE(d.control->isOpen);
    EXPECT_EQ(padlockObject.parent(), nullptr);
    EXPECT_EQ(padlockObject.position(), hung);
    EXPECT_EQ(padlockObject.tag(), "Untagged");

    seconds(2);
    EXPECT_TRUE(d.swing->isClosed());
    EXPECT_LT(padlockObject.position().y, 0.2f);  // dropped to the floor
    EXPECT_GT(padlockObject.position().y, -0.05f);

    // Removal is due 4.7 s after opening. Checking about two frames early and again three frames
    // later brackets that moment without depending on the exact frame.
    ASSERT_TRUE(runUntil([&] { return now() - opened >= 4.7 - 2 * kFrame; }, 3));
    EXPECT_FALSE(padlockObject.removed());
    frames(3);
    EXPECT_TRUE(padlockObject.removed());
    EXPECT_TRUE(d.control->isUnlocked);
}

TEST_F(DoorTest, TheEnemyDoorTriggerOpensForTheEnemyOnly) {
    struct Case {
        const char* tag;
        bool locked;
        bool opens;
    };
    // For the enemy a locked door opens too, with isUnlocked still false afterwards. The player
    // and a pick leave even an unlocked door shut.
    for (const Case c : {Case{"Enemy", false, true}, Case{"Enemy", true, true}, Case{"Player", false, false},
                         Case{"Pick", false, false}}) {
        SCOPED_TRACE(testing::Message() << c.tag << (c.locked ? " at a locked door" : ""));
        DoorParts d;
        EnemyOpenDoor* trigger = nullptr;
        Object* who = nullptr;
        load([&](Scene& s) {
            house(s);
            trigger = enemyDoorway(s, d);
            d.control->isUnlocked = !c.locked;
            who = visitor(s, c.tag, Vec3(0, 0, -5));
        });
        frames(2);
        EXPECT_EQ(trigger->door, d.control);
        // At z = 0.8 the 0.35 m capsule is inside the trigger but clear of the shut leaf, which is
        // 0.08 m thick around z = 0.
        who->setPosition(Vec3(0, 0, 0.8f));
        frames(2);
        EXPECT_EQ(d.control->isOpen, c.opens);
        seconds(1);
        EXPECT_EQ(d.swing->isFullyOpen(), c.opens);
        EXPECT_EQ(d.control->isUnlocked, !c.locked);  // the lock stays as it was

        who->setPosition(Vec3(0, 0, 5));
        frames(2);
        EXPECT_FALSE(d.control->isOpen);
        seconds(1);
        EXPECT_TRUE(d.swing->isClosed());
    }
}

TEST_F(DoorTest, ADoorClosedWhileTheEnemyStandsInsideStaysClosedUntilItEntersAgain) {
    DoorParts d;
    Object* enemyBody = nullptr;
    load([&](Scene& s) {
        house(s);
        enemyDoorway(s, d);
        enemyBody = visitor(s, "Enemy", Vec3(0, 0, -5));
    });
    frames(2);
    // The player opened it; the enemy walking out closes it.
    d.control->OpenDoor();
    enemyBody->setPosition(Vec3(0, 0, 0.8f));
    frames(2);
    d.control->CloseDoor();  // by the player, with the enemy inside
    // Thirty frames inside show that the door opens on entry, not for as long as the enemy stays.
    frames(30);
    EXPECT_FALSE(d.control->isOpen);
    enemyBody->setPosition(Vec3(0, 0, 5));
    frames(2);
    EXPECT_FALSE(d.control->isOpen);
    enemyBody->setPosition(Vec3(0, 0, 0.8f));
    frames(2);
    EXPECT_TRUE(d.control->isOpen);
}

TEST_F(DoorTest, APatrollingEnemyOpensTheDoorInFrontAndClosesItBehind) {
    DoorParts d;
    EnemyParts e;
    load([&](Scene& s) {
        house(s);
        enemyDoorway(s, d);
        d.control->isUnlocked = false;
        // The walk runs from z = -6 to 6 straight through the doorway. The player is 5 m behind,
        // beyond the 3 m sight range, so no hunt interrupts it.
        e = enemy(s, Vec3(0, 0, -6));
        player(s, Vec3(0, 0, -11));
        e.control->sightRange = 3;
        Object* waypoint = s.createObject("Waypoint");
        waypoint->setLocalPosition(Vec3(0, 0, 6));
        e.control->waypoints = {waypoint};
    });
    bool openedWhileInside = false;
    ASSERT_TRUE(runUntil(
        [&] {
            // Overwritten on each check, so the last sample within 0.3 m of the doorway's middle
            // is the one that counts.
            if (std::abs(e.object->position().z) < 0.3f) openedWhileInside = d.control->isOpen;
            return e.control->isWaiting;
        },
        10));
    EXPECT_TRUE(openedWhileInside);
    // At z = 6 the enemy is far beyond the trigger's end at 1.5, so the door must have shut behind
    // it, still locked.
    EXPECT_FALSE(d.control->isOpen);
    EXPECT_FALSE(d.control->isUnlocked);
}

}  // namespace
}  // namespace hm::test
