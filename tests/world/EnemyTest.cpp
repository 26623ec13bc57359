/*
 * Tests the enemy's behaviour in small built scenes: noticing, hunting, catching, being stunned by
 * thrown items, patrolling, floor markers and the chase music. Each test loads an enemy and a
 * player, steps frames and reads the public state of the enemy's script, its agent and the
 * player's controller. Noticing the player opens a hunt window of 13.5 s in which the enemy runs
 * at 5 m/s instead of walking at 2, and coming within 3.05 m normally catches the player. Timers
 * are checked with a frame or so of slack, and where a test needs a known random duration it seeds
 * the shared generator before loading.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level_ui/SoundContr.h"
#include "tests/world/WorldFixture.h"

namespace hm::test {
namespace {

class EnemyTest : public WorldFixture {
  protected:
    // The angle the enemy tests, from live positions.
    static float lookAngle(const EnemyParts& e, const PlayerParts& p) {
        return angleBetweenDegrees(p.object->position() - e.object->position(), e.object->forward());
    }
    // The heading measured from +Z: 0 for +Z and 90 for +X, matching the degrees that around() is
    // given.
    static float yawOf(const Object& o) {
        const Vec3 f = o.forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    // Enemy at (0, 0, -6) facing +Z with the player `distance` m straight ahead.
    void huntScene(float distance = 6, std::function<void(Scene&)> extra = {}) {
        // extra runs last, so it can already use the e and p of the new scene, for example to add
        // waypoints or shorten the sight range.
        load([this, distance, extra](Scene& s) {
            house(s);
            e = enemy(s, Vec3(0, 0, -6));
            p = player(s, Vec3(0, 0, -6 + distance));
            if (extra) extra(s);
        });
    }
    // Runs until the hunt has begun; the time it began.
    double startHunt() {
        EXPECT_TRUE(runUntil([&] { return e.control->isHunting; }, 1));
        return now();
    }

    EnemyParts e;
    PlayerParts p;
};

TEST_F(EnemyTest, StartUpHidesTheMarkersAndTheCatchSceneAndSetsTheCatchDistance) {
    load([&](Scene& s) {
        house(s);
        e = enemy(s, Vec3(0, 0, -6));
        // 5 m behind the enemy and beyond its 3 m sight range, so the start-up state is read
        // without a hunt changing it.
        p = player(s, Vec3(0, 0, -11));
        e.control->sightRange = 3;
        // A start value other than 0 shows that start-up resets the index.
        e.control->waypointIndex = 2;
    });
    frames(1);
    EXPECT_FALSE(e.caught->activeSelf());
    EXPECT_FALSE(e.above->activeSelf());
    EXPECT_FALSE(e.below->activeSelf());
    EXPECT_FLOAT_EQ(e.control->catchDistance, 3.05f);
    EXPECT_EQ(e.control->waypointIndex, 0);
    EXPECT_EQ(e.control->playerController, p.controller);
    EXPECT_EQ(e.control->playerTransform, p.object);
    EXPECT_EQ(e.control->navAgent, e.agent);
    EXPECT_EQ(e.control->footstepSource, e.footsteps);
    EXPECT_TRUE(e.footsteps->spatial);
    EXPECT_EQ(e.control->animator, e.animator);
}

TEST_F(EnemyTest, NoticesUpTo160DegreesFromItsForwardButNotFrom161) {
    struct Case {
        float degrees;
        bool noticed;
    };
    // The limit lies at 161 degrees on either side. 160 is inside it, and 161.05 is just past it,
    // leaving 0.05 for rounding in the angle.
    for (const Case c : {Case{0, true}, Case{90, true}, Case{-160, true}, Case{160, true},
                         Case{161.05f, false}, Case{-161.05f, false}, Case{180, false}}) {
        SCOPED_TRACE(c.degrees);
        load([&](Scene& s) {
            house(s);
            e = enemy(s, Vec3(0, 0, -2));
            p = player(s, around(Vec3(0, 0, -2), c.degrees, 6));
        });
        frames(5);
        EXPECT_EQ(lookAngle(e, p) < 161.0f, c.noticed) << lookAngle(e, p);
        // Both rays reach the player whichever way it stands.
        const Vec3 eye = e.object->position() + Vec3(0, 1, 0);
        auto hit = physics->raycast(eye, glm::normalize(p.object->position() - e.object->position()), 30,
                                    ~e.control->sightIgnoreLayers.bits, e.object);
        // With the player hit by the ray, a case that goes unnoticed does so because of the angle
        // and not because of a blocked view.
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object, p.object);

        EXPECT_EQ(e.control->isHunting, c.noticed);
        EXPECT_EQ(e.control->isChasing, c.noticed);
        EXPECT_EQ(p.controller->m_IsChased, c.noticed);
        EXPECT_FLOAT_EQ(e.agent->speed, c.noticed ? 5.0f : 2.0f);
    }
}

TEST_F(EnemyTest, AWallOnASeenLayerHidesThePlayer) {
    huntScene(6, [](Scene& s) { solidBox(s, "Wall", Vec3(0, 1.4f, -3), Vec3(6, 2.8f, 0.2f), "Walls"); });
    frames(10);
    EXPECT_FALSE(e.control->isHunting);
    EXPECT_FLOAT_EQ(e.agent->speed, 2.0f);
}

TEST_F(EnemyTest, ACatchWithinReachEndsTheLevelOnceAndTheEnemyHaltsAt3Point2Metres) {
    struct Case {
        bool alreadyWon;
        bool caught;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.alreadyWon);
        huntScene(8);
        p.controller->m_HasWon = c.alreadyWon;
        startHunt();
        float lastDistance = glm::distance(e.object->position(), p.object->position());
        // stoppingDistance turning 3.2 marks the frame in which the enemy came within reach. It
        // happens with or without an earlier win, so both cases can wait for it.
        ASSERT_TRUE(runUntil(
            [&] {
                const float d = glm::distance(e.object->position(), p.object->position());
                if (d >= 3.05f) lastDistance = d;
                return e.agent->stoppingDistance == 3.2f;
            },
            4));
        // At the first frame within reach.
        EXPECT_GE(lastDistance, 3.05f);
        EXPECT_LT(glm::distance(e.object->position(), p.object->position()), 3.05f);
        EXPECT_EQ(p.controller->m_IsCaught, c.caught);
        EXPECT_EQ(e.caught->activeSelf(), c.caught);

        // The chase goes on and halts 3.2 m short of the player from now on.
        p.object->setPosition(p.object->position() + Vec3(0, 0, 5));
        seconds(3);
        EXPECT_TRUE(e.control->isChasing);
        // 3.2 m is more than the catch distance of 3.05, so the halted enemy stays just out of
        // reach, and the catch flag keeps the value it had.
        EXPECT_NEAR(glm::distance(e.object->position(), p.object->position()), 3.2f, 0.05f);
        EXPECT_EQ(p.controller->m_IsCaught, c.caught);
    }
}

TEST_F(EnemyTest, AHuntedPlayerOnTheFloorAboveIsCaughtThroughTheFloor) {
    load([&](Scene& s) {
        house(s);
        e = enemy(s, Vec3(0, 0, 5));
        p = player(s, Vec3(0, 0, 11));
    });
    startHunt();
    const Vec3 below = e.object->position();
    // Almost straight above the enemy: more than 2.5 m higher, yet under 3.05 m away. The distance
    // that counts therefore includes height, and the floor between them does not prevent the
    // catch.
    p.object->setPosition(Vec3(below.x, kUpperFloor + 0.05f, below.z));
    ASSERT_TRUE(runUntil([&] { return p.controller->m_IsCaught; }, 0.5));
    EXPECT_GT(p.object->position().y - e.object->position().y, 2.5f);
    EXPECT_LT(glm::distance(e.object->position(), p.object->position()), 3.05f);
    EXPECT_TRUE(e.caught->activeSelf());
}

TEST_F(EnemyTest, AHiddenPlayerIsFollowedUntilTheWindowEndsAndNeverCaught) {
    huntScene(6);
    const double began = startHunt();
    // Set after the hunt began: hiding does not end a running window, but it prevents the catch
    // and, later on, a new window.
    p.controller->m_IsHidden = true;
    seconds(2);
    p.object->setPosition(Vec3(3, 0, 2));  // the hiding place

    float closest = 1e9f;
    while (now() < began + 13.5 - 1e-6) {
        EXPECT_TRUE(e.control->isHunting);
        EXPECT_TRUE(p.controller->m_IsChased);
        EXPECT_FALSE(p.controller->m_IsCaught);
        EXPECT_FALSE(e.caught->activeSelf());
        closest = std::min(closest, glm::distance(e.object->position(), p.object->position()));
        frames(1);
    }
    // The enemy did come within reach, so it was the hiding and not the distance that prevented
    // the catch.
    EXPECT_LT(closest, 3.05f);
    // Followed to the end (the enemy's body shoves the player about a little).
    EXPECT_LT(glm::distance(e.agent->destination(), p.object->position()), 0.05f);
    EXPECT_FLOAT_EQ(e.agent->speed, 5.0f);
    frames(1);
    EXPECT_FALSE(p.controller->m_IsChased);
    EXPECT_FALSE(e.control->isHunting);

    // Still hidden, and seen in front: no new window.
    const Vec3 here = e.object->position();
    p.object->setPosition(around(here, yawOf(*e.object), 6));
    frames(30);
    EXPECT_FALSE(e.control->isHunting);
    EXPECT_FALSE(e.control->isChasing);
    EXPECT_FALSE(p.controller->m_IsChased);
    EXPECT_FLOAT_EQ(e.agent->speed, 2.0f);
    EXPECT_FALSE(p.controller->m_IsCaught);
}

TEST_F(EnemyTest, ASeenPlayerAtTheWindowsEndStartsTheNextWindowWithoutAGap) {
    huntScene(20);                  // far enough to run for the whole window
    p.controller->m_HasWon = true;  // no catch; the chase goes on
    const double began = startHunt();
    // Two frames past the end: had the window closed without a new one, the flags would be false
    // here, as they are for the hidden player.
    ASSERT_TRUE(runUntil([&] { return now() >= began + 13.5 + 2 * kFrame; }, 15));
    EXPECT_TRUE(e.control->isHunting);
    EXPECT_TRUE(e.control->isChasing);
    EXPECT_TRUE(p.controller->m_IsChased);
}

TEST_F(EnemyTest, AFrameInWhichASightRayMeetsNothingChangesNothing) {
    enum class Blocker { None, GlassSeenThrough };
    for (Blocker blocker : {Blocker::None, Blocker::GlassSeenThrough}) {
        SCOPED_TRACE(int(blocker));
        load([&](Scene& s) {
            house(s);
            e = enemy(s, Vec3(0, 0, -8));
            p = player(s, Vec3(0, 0, -2));
            e.control->sightRange = 10;
            // The gate ray stops at glass; the sight ray looks through it.
            if (blocker == Blocker::GlassSeenThrough)
                solidBox(s, "Pane", Vec3(5, 1.2f, -5), Vec3(0.05f, 2.4f, 10), "Glass");
        });
        const double began = startHunt();
        const Vec3 lastSeen = p.object->position();
        // From the enemy's starting place the player is now about 12.5 m away, and from the place
        // where it was last seen 11 m, both beyond the 10 m sight range. In the glass case the
        // line to the player crosses x = 5 between z = -8 and -2, within the pane's span of -10 to
        // 0.
        p.object->setPosition(Vec3(11, 0, -2));  // out of reach of both rays
        // 15 s outlast the 13.5 s window. The hunt ends on its timer, but with nothing hit by the
        // sight ray nothing calls off the chase: the destination and the running speed stay as
        // they were.
        ASSERT_TRUE(runUntil([&] { return now() > began + 15; }, 16));
        EXPECT_FALSE(e.control->isHunting);
        EXPECT_LT(glm::distance(e.agent->destination(), lastSeen), 1e-4f);
        EXPECT_TRUE(e.control->isChasing);
        EXPECT_FLOAT_EQ(e.agent->speed, 5.0f);
    }
}

TEST_F(EnemyTest, NoCatchIsTestedInAFrameInWhichTheGateRayMeetsNothing) {
    huntScene(6);
    startHunt();
    // From now the gate ray passes through the player and meets nothing behind it (the floor
    // lies further off than the sight range, even seen from close by).
    e.control->gateIgnoreLayers.bits |= layers::mask({"Player"});
    // Shorter than the 6 m that separated them at the start. The player stands still, so the enemy
    // still arrives at the place where it last saw it.
    e.control->sightRange = 4;
    float closest = 1e9f;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        closest = std::min(closest, glm::distance(e.object->position(), p.object->position()));
    }
    EXPECT_LT(closest, 3.05f);
    EXPECT_FALSE(p.controller->m_IsCaught);
    EXPECT_FLOAT_EQ(e.agent->stoppingDistance, 0.3f);
}

class ThrownItemTest : public EnemyTest {
  protected:
    // An enemy at the origin and an item flying at it along +X, in a world without gravity so the
    // item keeps exactly the speed it was given.
    RigidBody* throwAt(float speed, bool gravityOn) {
        RigidBody* body = nullptr;
        load([&](Scene& s) {
            house(s);
            e = enemy(s, Vec3(0, 0, 0));
            p = player(s, Vec3(0, 0, -11));
            e.control->sightRange = 3;
            // 3 m to the enemy's side at a height of 1 m. Even at 2.8 m/s the item could cover 4.2
            // m in the 1.5 s that the speed test waits, so a slow one has time to arrive.
            body = item(s, Vec3(-3, 1, 0));
            body->useGravity = gravityOn;
        });
        // With no pull in the world, useGravity does not bend the flight; it is left as the mark
        // that tells a loose item from a held one.
        physics->setGravity(Vec3(0));
        body->setVelocity(Vec3(speed, 0, 0));
        return body;
    }
};

TEST_F(ThrownItemTest, OnlyALooseItemFasterThan2Point8StunsTheEnemy) {
    struct Case {
        float speed;
        bool gravityOn;
        bool stuns;
    };
    // The speed must exceed 2.8, not just equal it, and an item with its gravity off does not stun
    // even at 8 m/s.
    for (const Case c :
         {Case{2.8f, true, false}, Case{2.85f, true, true}, Case{8, true, true}, Case{8, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.speed << (c.gravityOn ? " loose" : " held"));
        throwAt(c.speed, c.gravityOn);
        seconds(1.5);
        EXPECT_EQ(e.control->isDizzy, c.stuns);
        EXPECT_EQ(e.animator->getBool("Dizzy"), c.stuns);
        if (c.stuns) {
            EXPECT_FLOAT_EQ(e.agent->speed, 0.0f);
        }
    }
}

TEST_F(ThrownItemTest, ADizzyEnemyNeitherNoticesNorCatchesAndRecoversWithin7To12Seconds) {
    throwAt(5, true);
    ASSERT_TRUE(runUntil([&] { return e.control->isDizzy; }, 2));
    const double stunned = now();
    // 2.5 m is within both the 3 m sight range and the catch distance, so it is the dizziness that
    // holds the enemy back.
    p.object->setPosition(Vec3(0, 0, 2.5f));  // in front, within reach
    ASSERT_TRUE(runUntil([&] { return !e.control->isDizzy; }, 13));
    const double lasted = now() - stunned;
    EXPECT_GE(lasted, 7.0 - kFrame);
    EXPECT_LE(lasted, 12.0 + kFrame);
    EXPECT_FALSE(e.animator->getBool("Dizzy"));
    EXPECT_FALSE(p.controller->m_IsCaught);
    EXPECT_FALSE(p.controller->m_IsChased);
    frames(1);
    EXPECT_TRUE(e.control->isHunting);
}

TEST_F(ThrownItemTest, AnItemDuringDizzinessDoesNotExtendIt) {
    // A seed whose dizziness ends before any restarted one (at least 3 + 7 s) could.
    uint64_t seed = 1;
    // The probe predicts the enemy's draw as long as the dizziness is the first number taken from
    // the global generator after it is seeded.
    for (;; ++seed) {
        Random probe;
        probe.seed(seed);
        if (probe.range(7.0f, 12.0f) < 9.5f) break;
    }
    auto dizzyFrames = [&](bool secondItem) {
        Random::global().seed(seed);
        throwAt(5, true);
        // Parked 8 m away until the enemy has been dizzy for 3 s. Then it is put 2 m off and, at 8
        // m/s, needs about 0.25 s to arrive.
        RigidBody* second = item(*engine.scene(), Vec3(-3, 1, 8), "Second");
        EXPECT_TRUE(runUntil([&] { return e.control->isDizzy; }, 2));
        const uint64_t stunned = engine.clock().frameCount();
        seconds(3);
        if (secondItem) {
            second->object().setPosition(Vec3(-2, 1, 0));
            second->setVelocity(Vec3(8, 0, 0));
        }
        EXPECT_TRUE(runUntil([&] { return !e.control->isDizzy; }, 13));
        return int(engine.clock().frameCount() - stunned);
    };
    const int alone = dizzyFrames(false);
    const int withSecond = dizzyFrames(true);
    // One frame of difference is allowed. A length under 9.6 s also confirms that the chosen seed
    // took effect, as another draw could last up to 12 s.
    EXPECT_NEAR(withSecond, alone, 1);
    EXPECT_LT(alone * kFrame, 9.6);
}

TEST_F(EnemyTest, AWaypointPauseThatDrawsTheSameIndexPausesAgainOnTheNextFrame) {
    struct Case {
        bool volumeStored;
        float volume;
    };
    // A fresh store: the level's start writes the first-run values (full volume).
    for (const Case c : {Case{false, 1.0f}, Case{true, 0.7f}}) {
        SCOPED_TRACE(c.volumeStored);
        setPreferences(nullptr);
        if (c.volumeStored) {
            // The stored first-time mark keeps the level's start from replacing the volume with
            // the first-run value.
            preferences().setInt("1stTimeInGame", 1);
            preferences().setFloat("Volume", c.volume);
        }
        Object* waypoint = nullptr;
        load([&](Scene& s) {
            house(s);
            e = enemy(s, Vec3(0, 0, -6));
            p = player(s, Vec3(0, 0, -11));
            e.control->sightRange = 3;
            e.footsteps->volume = 1;
            waypoint = s.createObject("Waypoint");
            waypoint->setLocalPosition(Vec3(4, 0, -3));
            // With a single waypoint every draw gives index 0, so the next target is the place
            // where the enemy already stands.
            e.control->waypoints = {waypoint};
        });
        // Walking there, with footsteps.
        frames(30);
        EXPECT_TRUE(e.footsteps->isPlaying());
        EXPECT_EQ(e.footsteps->clip, e.control->footstepClip);
        EXPECT_GT(e.animator->getFloat("WalkSpeed"), 1.0f);

        ASSERT_TRUE(runUntil([&] { return e.control->isWaiting; }, 10));
        const double paused = now();
        EXPECT_EQ(e.animator->getFloat("WalkSpeed"), 0.0f);
        EXPECT_FLOAT_EQ(e.footsteps->volume, c.volume);

        ASSERT_TRUE(runUntil([&] { return !e.control->isWaiting; }, 6));
        EXPECT_GE(now() - paused, 1.1 - kFrame);
        EXPECT_LE(now() - paused, 5.2 + kFrame);
        EXPECT_EQ(e.control->waypointIndex, 0);
        // The pause is over for just one frame: the enemy is still at its waypoint, so it has
        // arrived again and a new pause begins.
        frames(1);
        EXPECT_TRUE(e.control->isWaiting);
    }
}

TEST_F(EnemyTest, APauseCutShortByAHuntStillEndsOnItsTimer) {
    // A seed whose pause draws an index other than the current one.
    uint64_t seed = 1;
    float pause = 0;
    int drawn = 0;
    for (;; ++seed) {
        Random probe;
        probe.seed(seed);
        // Pause first and index second, the order in which the enemy draws them; swapping the two
        // would predict other values.
        pause = probe.range(1.1f, 5.2f);
        drawn = probe.range(0, 4);
        if (drawn != 0) break;
    }
    Random::global().seed(seed);
    huntScene(6, [&](Scene& s) {
        for (int i = 0; i < 4; ++i) {
            Object* w = s.createObject("Waypoint" + std::to_string(i));
            // Waypoint 0 is where the enemy stands, so it has arrived at once. The others lie 8 m
            // to the side, at z = -6, -4 and -2.
            w->setLocalPosition(i == 0 ? Vec3(0, 0, -6) : Vec3(-8, 0, -8 + 2.0f * float(i)));
            e.control->waypoints.push_back(w);
        }
    });
    // The first frame starts the pause at waypoint 0, then the hunt, which clears it.
    frames(1);
    const double began = now();
    ASSERT_TRUE(e.control->isHunting);
    EXPECT_FALSE(e.control->isWaiting);
    p.controller->m_IsHidden = true;

    // The pause lasts at most 5.2 s and the hunt window 13.5 s, so the index changes while the
    // hunt is still running.
    ASSERT_TRUE(runUntil([&] { return e.control->waypointIndex != 0; }, 6));
    EXPECT_NEAR(now() - began, pause, 1.5 * kFrame);
    EXPECT_EQ(e.control->waypointIndex, drawn);
    EXPECT_TRUE(e.control->isHunting);
    EXPECT_FALSE(e.control->isWaiting);
}

TEST_F(EnemyTest, TheFloorMarkersFollowTheAnchorForHigherAndLowerFloors) {
    struct Case {
        int playerFloor;
        bool above;
        bool below;
    };
    // The enemy is on floor 2. With the player on floor 1 the enemy is above, so the above marker
    // shows; with the player on floor 3 the below marker does; on the same floor neither.
    for (const Case c : {Case{1, true, false}, Case{2, false, false}, Case{3, false, true}}) {
        SCOPED_TRACE(c.playerFloor);
        load([&](Scene& s) {
            house(s);
            e = enemy(s, Vec3(2, 0, -6));
            p = player(s, Vec3(0, 0, -11));
            e.control->sightRange = 3;
            e.control->floorNumber = 2;
            // Far from the anchor, so that equal positions later show that the script moved the
            // marker.
            e.above->setLocalPosition(Vec3(50));
            e.below->setLocalPosition(Vec3(50));
        });
        PlayerFloor = c.playerFloor;
        frames(2);
        EXPECT_EQ(e.above->activeSelf(), c.above);
        EXPECT_EQ(e.below->activeSelf(), c.below);
        Object* shown = c.above ? e.above : c.below ? e.below : nullptr;
        if (shown) {
            EXPECT_EQ(shown->position(), e.anchor->position());
        }
    }
}

TEST_F(EnemyTest, AHuntSwitchesToTheChaseMusicAndBackEachFromItsBeginning) {
    SoundContr* sound = nullptr;
    AudioSource* music = nullptr;
    huntScene(30, [&](Scene& s) {
        Object* speaker = s.createObject("Music", p.object);
        music = speaker->addComponent<AudioSource>();
        sound = speaker->addComponent<SoundContr>();
        sound->musicClip = makeClip("music", 60);
        sound->catchClip = makeClip("chase", 60);
        e.control->sightRange = 25;
    });
    p.controller->m_HasWon = true;
    frames(60);
    EXPECT_FALSE(e.control->isHunting);
    EXPECT_EQ(music->clip, sound->musicClip);
    // The first of the 60 frames starts the clip at 0, which leaves 59 frames of playing time.
    EXPECT_NEAR(music->time(), 59 * kFrame, 1e-6);

    p.object->setPosition(Vec3(0, 0, 14));  // 20 m ahead: in sight
    ASSERT_TRUE(runUntil([&] { return p.controller->m_IsChased; }, 1));
    const double began = now();
    // The request that follows the flag starts the chase clip: this frame or the next.
    if (music->clip != sound->catchClip) frames(1);
    EXPECT_EQ(music->clip, sound->catchClip);
    EXPECT_EQ(music->time(), 0.0);
    // Out of sight for good: the window runs out.
    p.controller->m_IsHidden = true;
    ASSERT_TRUE(runUntil([&] { return !p.controller->m_IsChased; }, 14));
    EXPECT_NEAR(now() - began, 13.5, 1.5 * kFrame);
    if (music->clip != sound->musicClip) frames(1);
    EXPECT_EQ(music->clip, sound->musicClip);
    // Zero and not the earlier position: the music starts over rather than resuming where the
    // chase interrupted it.
    EXPECT_EQ(music->time(), 0.0);
}

}  // namespace
}  // namespace hm::test
