/*
 * Checks, against the real content and not a made-up scene, that the start of levels 1 to 15 is
 * fair. One test is run once for each level and plays it through ScenarioRunner with twelve seeds,
 * counting the runs whose expectation fails. The other builds the scenes directly, without playing
 * them, and compares the player's view with the average position of the enemy's waypoints.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Game.h"
#include "content/ContentDiagnostics.h"
#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/web/WebRequest.h"
#include "player/ScenarioPlayer.h"
#include "world/EnemyControl.h"

namespace hm::test {
namespace {

// A newcomer who touches nothing must get time to read the briefing and look round: on every
// level, standing still from the start, at most one seed in twelve sees them caught in 20 s.
class FairStartTest : public ::testing::TestWithParam<int> {};

TEST_P(FairStartTest, StandingStillAtTheStartIsNotCaughtWithinTwentySeconds) {
    const int level = GetParam();
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    ScenarioGame game;
    // EXPECT is used because a failing ASSERT returns without a value, which does not compile in a
    // lambda that returns a pointer.
    game.setUp = [](Engine& engine) -> std::shared_ptr<void> {
        std::string error;
        std::shared_ptr<GameServices> services = setUpGame(engine, defaultContentDirectory(), error);
        EXPECT_TRUE(services) << error;
        return services;
    };
    game.goTo = goTo;
    game.aim = aim;
    ScenarioOptions options;
    options.echoPrints = false;
    ScenarioRunner runner(options, game);

    int caught = 0;
    std::string seeds;
    for (int seed = 1; seed <= 12; ++seed) {
        // Seed 3 on level 7 gives "seed 3", "load 7", "run 20" and then the expectation.
        const std::string script = "seed " + std::to_string(seed) + "\nload " + std::to_string(level) +
                                   "\nrun 20\nexpect Player:FirstPersonController.m_IsCaught == false\n";
        ScenarioResult r = runner.runText(script, "level " + std::to_string(level));
        // A script error stops the test, so a run that did not work is never counted as a start
        // that was survived.
        ASSERT_FALSE(r.scriptError) << (r.lines.empty() ? "" : r.lines.front());
        if (r.failed > 0) {
            ++caught;
            seeds += " " + std::to_string(seed);
        }
    }
    EXPECT_LE(caught, 1) << "caught within 20 s with seeds" << seeds;
}

// Range leaves out its end, so this gives levels 1 to 15.
INSTANTIATE_TEST_SUITE_P(EveryLevel, FairStartTest, ::testing::Range(1, 16),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

// The player starts turned towards where play goes: the rooms the enemy walks lie ahead, not
// behind or to the side.
TEST(FairStartTest, ThePlayerStartsFacingTheWayIn) {
    Engine engine;
    std::string error;
    auto services = setUpGame(engine, defaultContentDirectory(), error);
    ASSERT_TRUE(services) << error;
    SceneBuilder builder(defaultContentDirectory());
    for (int level = 1; level <= 15; ++level) {
        const std::string name = std::to_string(level);
        SCOPED_TRACE("level " + name);
        Scene scene(name, level);
        ContentDiagnostics diagnostics;
        ASSERT_TRUE(builder.buildScene(name, scene, diagnostics)) << diagnostics.joined();
        Object* player = scene.find("Player");
        ASSERT_NE(player, nullptr);
        auto enemies = scene.findComponents<EnemyControl>();
        ASSERT_EQ(enemies.size(), 1u);
        Vec3 middle(0);
        // With no waypoints the division gives 0/0, and the NaN fails the comparison below.
        for (const Object* waypoint : enemies.front()->waypoints) middle += waypoint->position();
        middle /= float(enemies.front()->waypoints.size());
        Vec3 ahead = player->forward(), toMiddle = middle - player->position();
        // Height is dropped from both vectors before they are normalized, so only the turn to the
        // left or right counts.
        ahead.y = toMiddle.y = 0;
        const float cosine = glm::dot(glm::normalize(ahead), glm::normalize(toMiddle));
        EXPECT_GT(cosine, 0.5f) << "the house's middle is more than 60 degrees off the start's view";
    }
}

}  // namespace
}  // namespace hm::test
