/*
 * Walks agents over the fixture's two-slab house through full engine frames and checks where they
 * end up. The tests build their scene in load(), run a frame so the agent can be asked about its
 * mesh, then give a destination and step until it arrives. The agent pointers are locals that the
 * scene callback fills in, so they mean nothing before load() has run.
 */
#include <gtest/gtest.h>

#include "tests/world/WorldFixture.h"

namespace hm::test {
namespace {

class NavAgentTest : public WorldFixture {
  protected:
    NavAgent* walker(Scene& s, const std::string& name, const Vec3& at) {
        Object* o = s.createObject(name);
        o->setLocalPosition(at);
        return o->addComponent<NavAgent>();
    }
};

TEST_F(NavAgentTest, WalksItsObjectToTheDestinationOnTheHousesMesh) {
    NavAgent* agent = nullptr;
    load([&](Scene& s) {
        house(s);
        agent = walker(s, "Walker", Vec3(-5, 0, -5));
        agent->speed = 2;
        agent->stoppingDistance = 0.5f;
    });
    frames(1);
    ASSERT_TRUE(agent->isOnMesh());
    ASSERT_TRUE(agent->setDestination(Vec3(5, 0, -5)));
    float fastest = 0;
    // From x = -5 to 0.5 m short of x = 5 is 9.5 m, or 4.75 s at speed 2, so 10 s leaves room for
    // speeding up and braking. Waiting for zero velocity as well as arrived() makes the position
    // below a resting one.
    ASSERT_TRUE(runUntil(
        [&] {
            fastest = std::max(fastest, glm::length(agent->velocity()));
            return agent->arrived() && glm::length(agent->velocity()) == 0.0f;
        },
        10));
    EXPECT_NEAR(fastest, 2.0f, 1e-3f);
    const Vec3 at = agent->object().position();
    EXPECT_NEAR(glm::distance(Vec3(at.x, 0, at.z), Vec3(5, 0, -5)), 0.5f, 0.02f);
    EXPECT_NEAR(at.y, 0.0f, 0.1f);
    // It faces where it walked.
    EXPECT_GT(glm::dot(agent->object().forward(), Vec3(1, 0, 0)), 0.99f);
}

TEST_F(NavAgentTest, StandsStillWhileGameTimeIsStoppedAndFollowsItsObjectWhenMoved) {
    NavAgent* agent = nullptr;
    load([&](Scene& s) {
        house(s);
        agent = walker(s, "Walker", Vec3(-5, 0, -5));
    });
    frames(1);
    agent->setDestination(Vec3(5, 0, -5));
    engine.clock().setTimeScale(0);
    const Vec3 before = agent->object().position();
    frames(30);
    EXPECT_EQ(agent->object().position(), before);
    engine.clock().setTimeScale(1);

    // No new destination is given after this move: the agent must pick up its walk to z = -5 from
    // the new place.
    agent->object().setPosition(Vec3(5, 0, 5));  // moved by game code
    frames(1);
    EXPECT_LT(glm::distance(agent->object().position(), Vec3(5, 0, 5)), 0.2f);
    ASSERT_TRUE(runUntil([&] { return agent->arrived(); }, 10));
    EXPECT_LT(agent->object().position().z, -4.0f);
}

TEST_F(NavAgentTest, AgentsOfOneSceneShareOneMeshAndASceneWithoutGeometryHasNone) {
    NavAgent* first = nullptr;
    NavAgent* second = nullptr;
    // The scene factory keeps the callback, so loading "2" runs it again with this flag false and
    // points first and second at the new scene's agents.
    bool withHouse = true;
    load([&](Scene& s) {
        if (withHouse) house(s);
        first = walker(s, "First", Vec3(-5, 0, -5));
        second = walker(s, "Second", Vec3(5, 0, 5));
    });
    frames(1);
    EXPECT_EQ(engine.scene()->findComponents<NavSurface>(true).size(), 1u);
    EXPECT_TRUE(first->isOnMesh());
    EXPECT_TRUE(second->isOnMesh());

    withHouse = false;
    ASSERT_TRUE(engine.loadScene("2"));
    frames(2);
    EXPECT_TRUE(engine.scene()->findComponents<NavSurface>(true).empty());
    EXPECT_FALSE(first->setDestination(Vec3(0)));
    frames(2);
    EXPECT_EQ(first->object().position(), Vec3(-5, 0, -5));
    EXPECT_EQ(first->velocity(), Vec3(0));
}

}  // namespace
}  // namespace hm::test
