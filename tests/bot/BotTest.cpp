#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Game.h"
#include "bot/BotControls.h"
#include "bot/BotRun.h"
#include "bot/ItemHand.h"
#include "bot/LevelTasks.h"
#include "bot/PlayerBot.h"
#include "content/ContentScenes.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/web/WebRequest.h"
#include "player/FirstPersonController.h"
#include "player/ScenarioPlayer.h"
#include "world/EnemyControl.h"
#include "world/DoorContrScript.h"

namespace hm::test {
namespace {

BotRunOptions gameOptions() {
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    BotRunOptions options;
    options.setUp = [](Engine& engine, std::string& error) -> std::shared_ptr<void> {
        return setUpGame(engine, defaultContentDirectory(), error);
    };
    return options;
}

// Frames until `done` holds or `seconds` of game time have gone by; whether it held.
template <class F>
bool runUntil(BotSession& session, double seconds, F done) {
    const double end = session.seconds() + seconds;
    while (session.seconds() < end) {
        if (done()) return true;
        session.frame();
    }
    return done();
}

void removeEnemy(BotSession& session) {
    Object* enemy = session.engine().scene()->find("Enemy");
    ASSERT_NE(enemy, nullptr);
    enemy->setActive(false);
}

TEST(LevelRuleTest, TheTaskTextDecidesAndTheObjectsBackItUp) {
    TaskObjects all;
    all.key = all.padlock = all.deactivationItem = all.deactivationPlace = true;
    all.activationItem = all.activationPlace = all.loot = all.home = true;
    TaskObjects loot;
    loot.loot = loot.home = true;
    struct Case {
        const char* text;
        TaskObjects objects;
        LevelRule rule;
    };
    const Case cases[] = {
        {"The front door is padlocked. Find the key and open the padlock.", all, LevelRule::Padlock},
        {"Find the book that puts them out.", all, LevelRule::Deactivation},
        {"Find the prayer book and use it at the chest.", all, LevelRule::Deactivation},
        {"Take them to the car in the garage.", all, LevelRule::LootHome},
        {"Bring the silver out of the front door. It is locked in the strongroom.", all, LevelRule::LootHome},
        {"Find the fuel, start the generator and keep away from it while the lights come on.", all,
         LevelRule::Activation},
        {"Use the old book at the chest to break the ward, then live through ten seconds more.", all,
         LevelRule::Finale},
        // Words the bot does not know: the objects the level holds say what is possible.
        {"Escape.", loot, LevelRule::LootHome},
    };
    for (const Case& c : cases) {
        LevelRule rule;
        ASSERT_TRUE(readLevelRule(c.text, c.objects, rule)) << c.text;
        EXPECT_EQ(rule, c.rule) << c.text;
    }
    LevelRule rule;
    EXPECT_FALSE(readLevelRule("Escape.", TaskObjects{}, rule));
    // A padlock named in the text but absent from the house is no padlock level.
    ASSERT_TRUE(readLevelRule("Open the padlock, or carry the silver out.", loot, rule));
    EXPECT_EQ(rule, LevelRule::LootHome);
}

TEST(LevelRuleTest, StepsComeInTheOrderTheRuleNeeds) {
    using K = TaskStep::Kind;
    const auto finale = stepsFor(LevelRule::Finale);
    ASSERT_EQ(finale.size(), 3u);
    EXPECT_EQ(finale[0].kind, K::Collect);
    EXPECT_EQ(finale[0].object, "ItemForDisactivate");
    EXPECT_EQ(finale[1].kind, K::UseAt);
    EXPECT_EQ(finale[1].object, "DisActivateObj");
    EXPECT_EQ(finale[2].kind, K::Survive);
    const auto padlock = stepsFor(LevelRule::Padlock);
    ASSERT_EQ(padlock.size(), 2u);
    EXPECT_EQ(padlock[0].object, "Key");
    EXPECT_EQ(padlock[1].kind, K::OpenPadlock);
}

// From the lobby of level 1, through its shut door, across the hall, up the stairs and
// through the study's shut door: all with the stick, the look and the door button.
TEST(PathFollowingTest, WalksThroughShutDoorsAndUpTheStairs) {
    BotSession session(1, 1, gameOptions());
    ASSERT_EQ(session.error(), "");
    removeEnemy(session);
    Scene& scene = *session.engine().scene();
    Object* study = scene.findPath("Waypoints/Study");
    ASSERT_NE(study, nullptr);
    auto doorOf = [&](const char* path) -> DoorContrScript* {
        Object* o = scene.findPath(path);
        return o ? o->getComponent<DoorContrScript>() : nullptr;
    };
    auto* lobbyDoor = doorOf("LobbyDoor/Door");
    auto* studyDoor = doorOf("StudyDoor/Door");
    ASSERT_NE(lobbyDoor, nullptr);
    ASSERT_NE(studyDoor, nullptr);
    ASSERT_FALSE(lobbyDoor->isOpen);
    ASSERT_FALSE(studyDoor->isOpen);

    PlayerBot& bot = session.bot();
    bot.walkTo(study->position());
    const Vec3 start = session.player().object().position();
    std::vector<Vec3> route;
    ASSERT_TRUE(bot.routes().plan(start, study->position(), route));
    EXPECT_GE(RoutePlanner::doorCrossings(route, bot.senses()).size(), 2u) << "the route passes both doors";

    bool lobbyOpened = false, studyOpened = false;
    EXPECT_TRUE(runUntil(session, 30, [&] {
        lobbyOpened = lobbyOpened || lobbyDoor->isOpen;
        studyOpened = studyOpened || studyDoor->isOpen;
        return bot.follower().state() == PathFollower::State::Arrived;
    }));
    const Vec3 end = session.player().object().position();
    EXPECT_LT(glm::distance(Vec2(end.x, end.z), Vec2(study->position().x, study->position().z)), 0.5f);
    EXPECT_NEAR(end.y, study->position().y, 0.2f) << "upstairs";
    EXPECT_TRUE(lobbyOpened);
    EXPECT_TRUE(studyOpened);
}

// Beside a bed in level 1's bedroom, the enemy comes in and sees the player: the bot hides at
// once, is not caught while the hunt lasts, and comes out again once the enemy has gone.
TEST(HidingTest, HidesWhenTheEnemyComesAndComesOutWhenItHasGone) {
    BotSession session(1, 1, gameOptions());
    ASSERT_EQ(session.error(), "");
    Engine& engine = session.engine();
    ASSERT_EQ(goTo(engine, "Bed"), "");
    session.frame();
    ASSERT_TRUE(session.bot().senses().hideOffered());
    auto* agent = engine.scene()->find("Enemy")->getComponent<NavAgent>();
    ASSERT_TRUE(agent->warp(Vec3(10.2f, 3.0f, 3.6f)));

    FirstPersonController& player = session.player();
    EXPECT_TRUE(runUntil(session, 1.0, [&] { return player.m_IsHidden; }));
    EXPECT_FALSE(runUntil(session, 16.0, [&] { return player.m_IsCaught; }));
    EXPECT_TRUE(runUntil(session, 120.0, [&] { return !player.m_IsHidden; })) << "still hidden";
    EXPECT_FALSE(player.m_IsCaught);
}

// The power a throw needs grows with the distance and falls with a target below the hands; a
// target too high for any power in range has no throw.
TEST(ThrowingTest, PowerFollowsTheDistance) {
    float near, far, low, flight;
    ASSERT_TRUE(ItemHand::solve(Vec3(0, 1.3f, 0), Vec3(4, 1.25f, 0), 0, near, flight));
    ASSERT_TRUE(ItemHand::solve(Vec3(0, 1.3f, 0), Vec3(8, 1.25f, 0), 0, far, flight));
    ASSERT_TRUE(ItemHand::solve(Vec3(0, 1.3f, 0), Vec3(8, 0.25f, 0), 0, low, flight));
    EXPECT_LT(near, far);
    EXPECT_LT(low, far);
    EXPECT_NEAR(flight, 8.0f / (10.0f * low), 1e-4f);
    // Checked against the throw's own impulse: at that power the arc comes down through the target.
    const float vx = 10.0f * far, vy = 5.0f * far, t = 8.0f / vx;
    EXPECT_NEAR(1.3f + vy * t - 0.5f * 9.81f * t * t, 1.25f, 0.01f);
    float power;
    EXPECT_FALSE(ItemHand::solve(Vec3(0, 1.3f, 0), Vec3(2, 3.5f, 0), 0, power, flight));
}

// An item to carry is taken only from beside the way ahead: one a step off it is taken, one
// behind the player or far off the way is not.
TEST(ThrowingTest, TakesOnlyAnItemBesideTheWayAhead) {
    BotSession session(1, 1, gameOptions());
    ASSERT_EQ(session.error(), "");
    Engine& engine = session.engine();
    ASSERT_EQ(goTo(engine, "Waypoints/LivingRoom"), "");
    engine.runFrame(1.0 / 60);
    PlayerBot& bot = session.bot();
    const BotSenses& senses = bot.senses();
    const Vec3 feet = senses.feet();
    // The way west along the living room; every loose item of the house moved out of the way but
    // one, placed on the floor where the case wants it.
    const std::vector<Vec3> way{feet, feet + Vec3(-3.5f, 0, 0)};
    ASSERT_GE(senses.items().size(), 2u);
    for (Object* item : senses.items()) item->setPosition(Vec3(-50, -20, -50));
    Object* item = senses.items().front();
    struct Case {
        Vec3 offset;
        bool taken;
    };
    const Case cases[] = {
        {Vec3(-2.0f, 0.05f, 0.6f), true},    // ahead, a step aside
        {Vec3(1.5f, 0.05f, 0.0f), false},    // behind
        {Vec3(-2.0f, 0.05f, 1.9f), false},   // ahead, but well off the way
    };
    ItemHand hand;
    for (const Case& c : cases) {
        item->setPosition(feet + c.offset);
        engine.runFrame(1.0 / 60);
        std::vector<Vec3> route;
        Object* found = hand.findItem(senses, bot.routes(), 6.0f, way, route);
        EXPECT_EQ(found == item, c.taken) << c.offset.x << " " << c.offset.z;
    }
}

// With an item in its hands, the bot throws it at the enemy that comes for it and stuns it before
// it is within reach.
TEST(ThrowingTest, AThrownItemStunsTheEnemyComingAtIt) {
    BotSession session(1, 1, gameOptions());
    ASSERT_EQ(session.error(), "");
    Engine& engine = session.engine();
    Scene& scene = *engine.scene();
    // At the east end of level 1's living room, the length of the room before it.
    ASSERT_EQ(goTo(engine, "Waypoints/LivingRoom"), "");
    Object& body = session.player().object();
    body.setPosition(body.position() + Vec3(1.9f, 0, 0));
    engine.runFrame(1.0 / 60);
    PlayerBot& bot = session.bot();
    const Vec3 feet = bot.senses().feet();
    // An item on the floor beside the player, to take up as a player would.
    ASSERT_FALSE(bot.senses().items().empty());
    Object* item = bot.senses().items().front();
    item->setPosition(feet + bot.senses().player().forward() * 0.8f + Vec3(0, 0.05f, 0));
    Object& enemyObject = *scene.find("Enemy");
    auto* enemy = enemyObject.getComponent<EnemyControl>();
    ASSERT_NE(enemy, nullptr);
    enemyObject.setActive(false);
    ItemHand hand;
    // The bot's own hand, worked frame by frame without the rest of the bot.
    bool held = false;
    for (int frame = 0; frame < 180 && !held; ++frame) {
        bot.controls().beforeFrame();
        held = hand.take(bot.senses(), bot.controls(), item, 1.0f / 60);
        engine.runFrame(1.0 / 60);
    }
    ASSERT_TRUE(held);

    // The enemy 5 or 6 m off across the room, in the open: it sees the player and comes running.
    Vec3 start(0);
    for (int k = 0; k < 32 && start == Vec3(0); ++k) {
        const float a = float(k % 16) * 0.3927f;
        Vec3 p;
        const Vec3 probe = feet + Vec3(std::sin(a), 0, std::cos(a)) * (k < 16 ? 6.0f : 5.0f);
        if (bot.routes().standPoint(probe + Vec3(0, 0.2f, 0), 0.2f, p) && std::abs(p.y - feet.y) < 0.3f &&
            bot.senses().clearLine(feet + Vec3(0, 1.0f, 0), p + Vec3(0, 1.0f, 0)))
            start = p;
    }
    ASSERT_NE(start, Vec3(0)) << "no open floor 5 or 6 m off " << feet.x << " " << feet.z;
    enemyObject.setActive(true);
    ASSERT_TRUE(enemyObject.getComponent<NavAgent>()->warp(start));
    FirstPersonController& player = session.player();
    EXPECT_TRUE(runUntil(session, 2.0, [&] { return enemy->isDizzy || player.m_IsCaught; }));
    EXPECT_TRUE(enemy->isDizzy);
    EXPECT_FALSE(player.m_IsCaught);
    EXPECT_FALSE(bot.senses().holding()) << "thrown";
}

// One level of each rule, from the start to the win, with the task objects in the order the rule
// needs them (the enemy kept out, so the walk and the task are what is tested).
class RuleWinTest : public ::testing::TestWithParam<std::pair<int, LevelRule>> {};

TEST_P(RuleWinTest, WinsTheLevel) {
    const auto [level, rule] = GetParam();
    BotSession session(level, 1, gameOptions());
    ASSERT_EQ(session.error(), "");
    EXPECT_EQ(session.bot().rule(), rule);
    removeEnemy(session);
    EXPECT_EQ(session.play(300), BotResult::Outcome::Won) << "at " << session.bot().activity();
}

INSTANTIATE_TEST_SUITE_P(EachRule, RuleWinTest,
                         ::testing::Values(std::pair{1, LevelRule::Padlock}, std::pair{2, LevelRule::Deactivation},
                                           std::pair{6, LevelRule::LootHome}, std::pair{10, LevelRule::Activation},
                                           std::pair{15, LevelRule::Finale}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.first); });

}  // namespace
}  // namespace hm::test
