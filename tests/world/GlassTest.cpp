/*
 * Drops or moves items into a window's trigger volume and checks when the pane breaks, what is
 * shown and heard, and what a later item does. Each test builds its scene inside load, then steps
 * the simulation and reads the state that BreakGlassScript has reached.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/WorldFixture.h"
#include "world/BreakGlassScript.h"

namespace hm::test {
namespace {

class GlassTest : public WorldFixture {
  protected:
    // A pane standing at the origin, with a trigger volume a little larger than it.
    void pane(Scene& s) {
        // Neither the pane nor the shards are handed to the script; the first test checks that it
        // has them after one frame and has hidden the shards.
        Object* o = s.createObject("Window");
        o->setLocalPosition(Vec3(0, 1.2f, 0));
        auto* volume = o->addComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = Vec3(1.2f, 1.4f, 0.4f);
        intact = solidBox(s, "Pane", Vec3(0), Vec3(1, 1.2f, 0.02f), "Glass", o);
        shards = s.createObject("Shards", o);
        glass = o->addComponent<BreakGlassScript>();
        glass->breakClip = makeClip("glass_break", 0.8f);
    }
    std::vector<AudioSource*> sources() const {
        std::vector<AudioSource*> out;
        glass->object().getComponentsInChildren<AudioSource>(out, true);
        return out;
    }

    // Set by pane() while the scene loads, so they are null before that; the objects are created
    // through the scene and not owned here.
    BreakGlassScript* glass = nullptr;
    Object* intact = nullptr;
    Object* shards = nullptr;
};

TEST_F(GlassTest, AGentlyDroppedItemBreaksThePaneAtTheEffectsVolume) {
    preferences().setFloat("Volume", 0.2f);
    RigidBody* ball = nullptr;
    load([&](Scene& s) {
        house(s);
        pane(s);
        ball = item(s, Vec3(0, 2.2f, 0.15f));  // just above the trigger, at rest
    });
    frames(1);
    EXPECT_EQ(glass->intactGlass, intact);
    EXPECT_EQ(glass->brokenGlass, shards);
    EXPECT_FALSE(shards->activeSelf());
    // The volume in force at the moment of breaking counts.
    preferences().setFloat("Volume", 0.65f);

    ASSERT_TRUE(runUntil([&] { return glass->isBroken; }, 1));
    // The trigger's top is at 1.2 + 0.7 = 1.9 m, so the ball falls about 0.3 m, which at 9.81 m/s²
    // gives some 2.4 m/s.
    EXPECT_LT(glm::length(ball->velocity()), 2.8f);
    EXPECT_FALSE(intact->activeSelf());
    EXPECT_TRUE(shards->activeSelf());
    ASSERT_NE(glass->breakSource, nullptr);
    EXPECT_EQ(sources().size(), 1u);
    EXPECT_TRUE(glass->breakSource->isPlaying());
    EXPECT_EQ(glass->breakSource->clip, glass->breakClip);
    EXPECT_FLOAT_EQ(glass->breakSource->volume, 0.65f);

    const double broke = now();
    // Stops up to two frames short of 8 s, while the shards must still exist; the three frames
    // after it pass the 8 s mark, when they must be gone.
    ASSERT_TRUE(runUntil([&] { return now() - broke >= 8 - 2 * kFrame; }, 9));
    EXPECT_FALSE(shards->removed());
    frames(3);
    EXPECT_TRUE(shards->removed());
    EXPECT_FALSE(glass->object().removed());
}

TEST_F(GlassTest, AHeldItemNeverBreaksThePane) {
    RigidBody* held = nullptr;
    load([&](Scene& s) {
        house(s);
        pane(s);
        held = item(s, Vec3(0, 1.2f, -2));
        held->useGravity = false;
        held->isKinematic = true;
    });
    frames(1);
    // Moves the item from z = -2 to 2 in steps of 0.1 m. The trigger reaches 0.2 m to each side,
    // so several steps have the item's centre inside it, and step 20 puts it in the pane itself.
    for (int i = 0; i <= 40; ++i) {
        held->object().setPosition(Vec3(0, 1.2f, -2 + 0.1f * float(i)));
        frames(1);
    }
    EXPECT_FALSE(glass->isBroken);
    EXPECT_TRUE(intact->activeSelf());
    EXPECT_TRUE(sources().empty());
}

TEST_F(GlassTest, ASecondItemAfterTheBreakChangesNothing) {
    RigidBody* first = nullptr;
    RigidBody* second = nullptr;
    load([&](Scene& s) {
        house(s);
        pane(s);
        first = item(s, Vec3(0, 2.2f, 0.15f), "First");
        // At x = 3 it falls well clear of the trigger, which ends at x = 0.6, so only the first
        // item can break the pane.
        second = item(s, Vec3(3, 2.2f, 0.15f), "Second");
    });
    ASSERT_TRUE(runUntil([&] { return glass->isBroken; }, 1));
    AudioSource* source = glass->breakSource;
    seconds(0.3);
    const double playedFor = source->time();
    ASSERT_GT(playedFor, 0.25);

    second->object().setPosition(Vec3(0, 2.2f, -0.15f));
    // Below 1 m the item's centre is well inside the trigger, which spans 0.5 to 1.9 m in height;
    // two more frames give the script time to react.
    ASSERT_TRUE(runUntil([&] { return second->object().position().y < 1.0f; }, 1));
    frames(2);
    EXPECT_EQ(glass->breakSource, source);
    EXPECT_EQ(sources().size(), 1u);
    // A second sound could come from a new source, a one-shot on the old one or a restart, so each
    // is checked.
    EXPECT_EQ(source->oneShotCount(), 0u);
    EXPECT_GT(source->time(), playedFor);  // not started again
    EXPECT_TRUE(shards->activeSelf());
}

}  // namespace
}  // namespace hm::test
