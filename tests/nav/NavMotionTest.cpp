#include <gtest/gtest.h>

#include <cmath>

#include "platform/nav/NavMotion.h"
#include "tests/nav/TwoStoreyWorld.h"

namespace hm {
namespace {

using test::TwoStoreyWorld;

constexpr float frame = 1.0f / 50.0f;

float angleBetween(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

float flatSpeed(const glm::vec3& v) {
    return std::hypot(v.x, v.z);
}

class MotionOnTwoStoreys : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(mesh.build(world.vertices, world.indices)) << mesh.error(); }
    TwoStoreyWorld world;
    NavMesh mesh;
};

TEST_F(MotionOnTwoStoreys, WalksToTheDestinationAndStopsNaturally) {
    struct Trip {
        const char* name;
        glm::vec3 from, to;
        float stoppingDistance;
        float facing;
    };
    const Trip trips[] = {
        {"upstairs from room B", {9, 0, 1}, {1, 3, 1}, 0.5f, 0.0f},
        {"downstairs to room B, exactly", {1, 3, 1}, {9, 0, 1}, 0.0f, 180.0f},
        {"across room A", {1, 0, 1}, {6, 0, 3}, 1.5f, -90.0f},
    };
    for (const Trip& trip : trips) {
        SCOPED_TRACE(trip.name);
        NavMotionSettings settings;
        settings.stoppingDistance = trip.stoppingDistance;
        NavMotion agent(mesh, settings);
        ASSERT_TRUE(agent.teleport(trip.from, trip.facing));
        ASSERT_TRUE(agent.setDestination(trip.to));
        const bool changesStorey = std::abs(trip.from.y - trip.to.y) > 1.0f;

        float lastSpeed = 0.0f;
        float lastFacing = agent.facing();
        float lastY = agent.position().y;
        bool climbedOverStairs = !changesStorey;
        int frames = 0;
        int scrapingFrames = 0;
        while (!agent.arrived() || !agent.isStopped()) {
            ASSERT_LT(++frames, 30 * 50)
                << "still walking at " << agent.position().x << " " << agent.position().z;
            ASSERT_TRUE(agent.setDestination(trip.to));
            agent.step(frame);
            const glm::vec3& p = agent.position();
            const float speed = agent.speed();
            // Speeds up no faster than the acceleration, brakes no harder than twice it, and
            // over the ground never covers more than its speed allows.
            EXPECT_LE(speed, settings.speed + 1e-4f);
            EXPECT_LE(speed - lastSpeed, settings.acceleration * frame + 1e-4f);
            // (The frame it comes to rest may halt from a hair over one frame's braking.)
            EXPECT_LE(lastSpeed - speed, 2.0f * settings.acceleration * frame + 0.03f);
            // Sliding round an inside corner may stretch a step by a percent or so, no more.
            EXPECT_LE(flatSpeed(agent.velocity()), speed * 1.02f + 1e-4f);
            if (flatSpeed(agent.velocity()) < 0.6f * speed) ++scrapingFrames;
            EXPECT_LE(angleBetween(agent.facing(), lastFacing), settings.angularSpeed * frame + 1e-3f);
            // Height follows the surface: a riser (plus the detail surface's error) at a time
            // at most, and never off it.
            EXPECT_LE(std::abs(p.y - lastY), 0.25f);
            EXPECT_TRUE(mesh.isOnMesh(p, 0.05f)) << p.x << " " << p.y << " " << p.z;
            if (p.y > 1.0f && p.y < 2.0f) {
                climbedOverStairs = true;
                EXPECT_GE(p.z, TwoStoreyWorld::stairsMinZ);
            }
            lastSpeed = speed;
            lastFacing = agent.facing();
            lastY = p.y;
        }
        EXPECT_TRUE(climbedOverStairs);
        // Cutting a corner slides along the mesh edge for a moment, not for long.
        EXPECT_LE(scrapingFrames, frames / 20);
        EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
        EXPECT_EQ(agent.speed(), 0.0f);
        EXPECT_TRUE(agent.hasPath());
        const float left = glm::distance(agent.position(), agent.pathGoal());
        EXPECT_LE(left, trip.stoppingDistance + 0.01f);
        EXPECT_GE(left, trip.stoppingDistance - 0.05f);  // and not well short of it
        EXPECT_NEAR(agent.remainingDistance(), left, 0.01f);
        EXPECT_NEAR(agent.position().y, trip.to.y, 0.1f);
        // The same destination every frame never asked for a second path.
        EXPECT_EQ(agent.pathQueryCount(), 1);

        // Standing at the goal stays standing.
        for (int i = 0; i < 10; ++i) {
            agent.setDestination(trip.to);
            agent.step(frame);
        }
        EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
        EXPECT_EQ(agent.pathQueryCount(), 1);
    }
}

TEST_F(MotionOnTwoStoreys, TurnsSmoothlyThroughCorners) {
    // Room B to the upper floor turns at the doorway and twice around the foot and head of the
    // flight. The turn rate should swing one way per bend, not flick back and forth.
    NavMotion agent(mesh);
    ASSERT_TRUE(agent.teleport({9, 0, 1}, 0.0f));
    ASSERT_TRUE(agent.setDestination({1, 3, 1}));
    const std::size_t bends = agent.corners().size() - 2;
    float lastFacing = agent.facing();
    int lastTurnSign = 0;
    int reversals = 0;
    for (int i = 0; i < 30 * 50 && !(agent.arrived() && agent.isStopped()); ++i) {
        agent.step(frame);
        const float turn = std::remainder(agent.facing() - lastFacing, 360.0f);
        lastFacing = agent.facing();
        if (std::abs(turn) < 0.05f) continue;
        const int sign = turn > 0 ? 1 : -1;
        if (lastTurnSign != 0 && sign != lastTurnSign) ++reversals;
        lastTurnSign = sign;
    }
    EXPECT_TRUE(agent.arrived());
    EXPECT_LE(reversals, static_cast<int>(bends) + 1);
}

TEST_F(MotionOnTwoStoreys, AsksForANewPathOnlyWhenNeeded) {
    struct Case {
        const char* name;
        glm::vec3 destinationShift;  // added to the destination each frame after the first
        int frames;
        int expectedQueries;
    };
    const Case cases[] = {
        {"same destination", {0, 0, 0}, 20, 1},
        {"jitter under the threshold", {0.0f, 0, 0.09f}, 1, 1},
        {"one jump over the threshold", {0.0f, 0, 0.2f}, 1, 2},
        // 4 cm a frame: 12 cm from the last queried one after the third frame, and so on.
        {"slow creep", {0.04f, 0, 0}, 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMotion agent(mesh);
        ASSERT_TRUE(agent.teleport({1, 0, 1}));
        glm::vec3 destination(5, 0, 3);
        ASSERT_TRUE(agent.setDestination(destination));
        for (int i = 0; i < c.frames; ++i) {
            destination += c.destinationShift;
            agent.setDestination(destination);
            agent.step(frame);
        }
        EXPECT_EQ(agent.pathQueryCount(), c.expectedQueries);
        const glm::vec3 miss = agent.pathGoal() - destination;
        EXPECT_LE(std::hypot(miss.x, miss.z), agent.settings().repathDistance + 1e-4f);
    }
}

TEST_F(MotionOnTwoStoreys, LeavingThePathAsksForANewOne) {
    // Walking east along z = 1 in room A; the leg runs from the start to the goal.
    auto walking = [](NavMotion& agent) {
        EXPECT_TRUE(agent.teleport({1, 0, 1}, 90.0f));
        EXPECT_TRUE(agent.setDestination({6, 0, 1}));
        for (int i = 0; i < 25; ++i) agent.step(frame);
        EXPECT_EQ(agent.pathQueryCount(), 1);
    };
    {
        SCOPED_TRACE("small bump");
        NavMotion agent(mesh);
        walking(agent);
        agent.push({0, 0, 0.3f});
        agent.setDestination({6, 0, 1});
        EXPECT_EQ(agent.pathQueryCount(), 1);
    }
    {
        SCOPED_TRACE("shoved two metres aside");
        NavMotion agent(mesh);
        walking(agent);
        agent.push({0, 0, 2.0f});
        EXPECT_NEAR(agent.position().z, 3.0f, 0.01f);
        agent.setDestination({6, 0, 1});
        EXPECT_EQ(agent.pathQueryCount(), 2);
        EXPECT_NEAR(glm::distance(agent.corners().front(), agent.position()), 0.0f, 0.01f);
    }
    {
        SCOPED_TRACE("shoved aside while nobody sets the destination");
        NavMotion agent(mesh);
        walking(agent);
        agent.push({0, 0, 2.0f});
        agent.step(frame);
        EXPECT_EQ(agent.pathQueryCount(), 2);
    }
    {
        SCOPED_TRACE("teleported upstairs, straight above the path");
        NavMotion agent(mesh);
        walking(agent);
        ASSERT_TRUE(agent.teleport({3, 3, 1}));
        agent.setDestination({6, 0, 1});
        EXPECT_EQ(agent.pathQueryCount(), 2);
        EXPECT_NEAR(agent.corners().front().y, 3.0f, 0.05f);
    }
    {
        SCOPED_TRACE("a push cannot go through a wall");
        NavMotion agent(mesh);
        ASSERT_TRUE(agent.teleport({6.5f, 0, 4}));
        agent.push({3, 0, 0});
        EXPECT_LT(agent.position().x, TwoStoreyWorld::wallX - 0.3f);
    }
}

TEST_F(MotionOnTwoStoreys, DestinationOffTheMeshSnapsOrIsRefused) {
    NavMotion agent(mesh);
    ASSERT_TRUE(agent.teleport({1, 0, 1}));
    // Just off the edge of the floor: snapped back onto it.
    ASSERT_TRUE(agent.setDestination({3, 0.5f, -0.6f}));
    EXPECT_NEAR(agent.pathGoal().z, 0.4f, 0.12f);
    EXPECT_NEAR(agent.pathGoal().y, 0.0f, 0.05f);
    // Nowhere near the house: no path, and the agent stays where it is.
    EXPECT_FALSE(agent.setDestination({40, 0, 40}));
    EXPECT_FALSE(agent.hasPath());
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
    const glm::vec3 start = agent.position();
    for (int i = 0; i < 50; ++i) {
        agent.setDestination({40, 0, 40});
        agent.step(frame);
    }
    EXPECT_EQ(agent.position(), start);
    EXPECT_TRUE(agent.isStopped());
    EXPECT_FALSE(agent.arrived());
    EXPECT_EQ(agent.pathQueryCount(), 2);

    NavMotion unplaced(mesh);
    EXPECT_FALSE(unplaced.teleport({40, 0, 40}));
    EXPECT_FALSE(unplaced.setDestination({1, 0, 1}));
    unplaced.step(frame);
    EXPECT_TRUE(unplaced.isStopped());
}

TEST(NavMotion, UnreachableDestinationBehindAWallKeepsTheAgentStill) {
    TwoStoreyWorld closed(false);
    NavMesh mesh;
    ASSERT_TRUE(mesh.build(closed.vertices, closed.indices)) << mesh.error();
    NavMotion agent(mesh);
    ASSERT_TRUE(agent.teleport({9, 0, 1}));
    EXPECT_FALSE(agent.setDestination({9, 3, 1}));
    const glm::vec3 start = agent.position();
    for (int i = 0; i < 100; ++i) {
        agent.setDestination({9, 3, 1});
        agent.step(frame);
        ASSERT_EQ(agent.velocity(), glm::vec3(0.0f));
    }
    EXPECT_EQ(agent.position(), start);
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.pathQueryCount(), 1);
}

TEST_F(MotionOnTwoStoreys, ClearingTheDestinationBrakesToAStop) {
    NavMotion agent(mesh);
    ASSERT_TRUE(agent.teleport({1, 0, 1}, 90.0f));
    ASSERT_TRUE(agent.setDestination({6.5f, 0, 1}));
    for (int i = 0; i < 40; ++i) agent.step(frame);  // 0.8 s: up to speed
    ASSERT_NEAR(agent.speed(), agent.settings().speed, 1e-3f);
    agent.clearDestination();
    EXPECT_FALSE(agent.hasPath());
    agent.step(frame);
    EXPECT_GT(flatSpeed(agent.velocity()), 0.0f) << "braking is not instant";
    // Braking at twice the acceleration: 3.5 / 16 s, about 11 frames.
    int frames = 1;
    while (!agent.isStopped() && frames < 50) {
        agent.step(frame);
        ++frames;
    }
    EXPECT_TRUE(agent.isStopped());
    EXPECT_LE(frames, 12);
    EXPECT_GE(frames, 10);
}

TEST_F(MotionOnTwoStoreys, TurnsOnTheSpotBeforeWalkingOffBackwards) {
    // Facing west with the goal due east: it should not march off west while turning.
    NavMotion agent(mesh);
    ASSERT_TRUE(agent.teleport({3, 0, 1}, -90.0f));
    ASSERT_TRUE(agent.setDestination({6, 0, 1}));
    const float startX = agent.position().x;
    int standingFrames = 0;
    for (int i = 0; i < 100; ++i) {
        agent.step(frame);
        EXPECT_GE(agent.position().x, startX - 1e-4f);
        if (agent.isStopped()) ++standingFrames;
    }
    // 180 degrees at 240 degrees a second: a good part of the first 0.75 s is spent turning.
    EXPECT_GE(standingFrames, 15);
    EXPECT_GT(agent.position().x, startX + 1.0f);
    EXPECT_TRUE(agent.arrived());
    EXPECT_LE(angleBetween(agent.facing(), 90.0f), 15.0f);
}

}  // namespace
}  // namespace hm
