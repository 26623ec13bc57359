/*
 * Checks how the player controller reaches and reports the end of a level: collected items, goal
 * places, activation, deactivation, padlocks, wins and catches. Each test loads a small scene
 * through the fixture, moves or aims the player, or calls the controller's public handlers
 * directly, then compares controller flags, interface objects and stored preferences. Delays are
 * measured in game time by stepping whole 0.02 s frames, so tolerances of 0.021 allow one frame of
 * slack. Tests that loop over levels load a new scene on every pass, and any object pointer they
 * use must come from that load.
 */
#include "tests/player/PlayerFixture.h"
#include "world/DoorContrScript.h"
#include "world/LockControl.h"

namespace hm::testing {
namespace {

// Adds a stopwatch for windows to the common fixture. Every test here has to call load() before it
// uses player, fpc or ui, since those pointers are null until then.
class ObjectivesTest : public PlayerFixture {
  protected:
    // Seconds of game time until the win window shows (at most `limit`).
    double secondsUntilShown(Object* window, double limit) {
        // An already visible window gives 0, and one that never shows gives roughly the limit plus
        // two frames. The limit must therefore lie clearly above the expected delay: with 6 for a
        // 5 s wait, about 302 frames run at most, and a missing window reads as about 6.04 and
        // fails the comparison.
        const double start = now();
        runUntil([&] { return window->activeSelf(); }, int(limit / kFrame) + 2);
        return now() - start;
    }
};

TEST_F(ObjectivesTest, CollectedThingsSetTheirFlagShowTheirNoticeAndGoAfterTheirDelay) {
    // One row per collectable: the exact object name, the controller flag it sets, which of the
    // two notices it raises, and the seconds until the object is removed.
    struct Case {
        const char* name;
        bool FirstPersonController::*flag;
        bool keyNotice;
        double removedAfter;
    };
    // Only the key uses keyNotice and the shorter 0.3 s delay; the other three share itemNotice
    // and 0.4 s.
    const Case cases[] = {
        {"Key", &FirstPersonController::m_HasKey, true, 0.3},
        {"ItemForActivate", &FirstPersonController::m_HasActivationItem, false, 0.4},
        {"ItemForDisactivate", &FirstPersonController::m_HasDeactivationItem, false, 0.4},
        {"Loot", &FirstPersonController::m_HasLoot, false, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object *thing = nullptr, *lookalike = nullptr;
        // The real item and a copy with " (1)" added to its name lie 5 units either side of the
        // start, so the player touches neither until moved.
        load("6", [&](Scene& s) {
            thing = trigger(s, c.name, Vec3(0, 0.5f, 5), Vec3(0.6f));
            lookalike = trigger(s, std::string(c.name) + " (1)", Vec3(0, 0.5f, -5), Vec3(0.6f));
        });
        // The lookalike is visited first. If names were matched by prefix, the flag would already
        // be set here, before the real item is reached.
        run(3);
        teleport(Vec3(0, 0, -5));
        run(3);
        EXPECT_FALSE(fpc->*c.flag) << "names are compared exactly";
        EXPECT_FALSE(lookalike->removed());
        teleport(Vec3(0, 0, 5));
        run(1);
        EXPECT_TRUE(fpc->*c.flag);
        // Exactly one of the two notices may be up, so each is checked against the same column,
        // once negated.
        EXPECT_EQ(ui->keyNotice->activeSelf(), c.keyNotice);
        EXPECT_EQ(ui->itemNotice->activeSelf(), !c.keyNotice);
        const double entered = now();
        // The cap of 100 frames is 2 s, well past the longest delay of 0.4 s; an item that stays
        // behind fails the timing check instead of hanging the test.
        runUntil([&] { return thing->removed(); }, 100);
        EXPECT_NEAR(now() - entered, c.removedAfter, 0.021);
    }
}

TEST_F(ObjectivesTest, HomeWinsLevelSixOnlyWithTheLoot) {
    Object* home = nullptr;
    load("6", [&](Scene& s) {
        home = trigger(s, "Home", Vec3(0, 1, 8), Vec3(3, 2, 3));
        trigger(s, "Loot", Vec3(6, 0.5f, 0), Vec3(0.6f));
    });
    run(3);
    // First visit without the loot: reaching the goal place must not win by itself.
    goTo("Home");
    run(3);
    EXPECT_FALSE(fpc->m_HasWon);
    // The player has to leave before the second visit, so that coming back counts as a new entry
    // into the trigger.
    teleport(Vec3(0, 0, 0));
    run(2);
    ASSERT_EQ(goTo("Loot"), "");
    run(2);
    ASSERT_TRUE(fpc->m_HasLoot);
    ASSERT_EQ(goTo("Home"), "");
    run(1);
    EXPECT_TRUE(fpc->m_HasWon);
    EXPECT_EQ(preferences().getInt("CompletedLevels"), 6);
    // The window comes 5 s after the win, while m_HasWon and CompletedLevels are already set on
    // the frame of arrival.
    EXPECT_NEAR(secondsUntilShown(ui->winWindow, 6), 5.0, 0.021);
}

TEST_F(ObjectivesTest, HomeIsNoGoalOnOtherLevels) {
    for (const char* level : {"6", "7", "8", "9", "14", "1", "10", "15"}) {
        SCOPED_TRACE(level);
        const std::string l = level;
        // The expected answer is spelled out per level: 6, 7, 8, 9 and 14 have Home as a goal,
        // while 1, 10 and 15 must ignore it.
        const bool goal = l == "6" || l == "7" || l == "8" || l == "9" || l == "14";
        load(level, [&](Scene& s) { trigger(s, "Home", Vec3(0, 1, 8), Vec3(3, 2, 3)); });
        run(2);
        // Set directly so that missing loot cannot be the reason for no win; only the level number
        // is left to decide.
        fpc->m_HasLoot = true;
        goTo("Home");
        run(2);
        EXPECT_EQ(fpc->m_HasWon, goal);
    }
}

TEST_F(ObjectivesTest, TheActivateButtonAppearsOnlyOnEnteringAfterTheItemIsHeld) {
    load("10", [&](Scene& s) {
        // The place spans x from -2 to 2 and z from 4 to 8. Standing at x = -1 is inside it but
        // away from the item at x = 1, and x = -6 is outside it.
        trigger(s, "ActivateObj", Vec3(0, 1, 6), Vec3(4, 2, 4));
        trigger(s, "ItemForActivate", Vec3(1, 0.5f, 6), Vec3(0.5f));  // inside the place
    });
    run(3);
    // The fixture creates this object active, so finding it hidden shows that the code under test
    // switched it off during the first frames.
    EXPECT_FALSE(activationObject->activeSelf()) << "hidden at start-up";
    teleport(Vec3(-1, 0, 6));
    run(2);
    EXPECT_FALSE(ui->activateButton->activeSelf());
    teleport(Vec3(1, 0, 6));  // picks the item up while still in the place
    run(2);
    ASSERT_TRUE(fpc->m_HasActivationItem);
    // Gaining the item while already inside offers nothing, because the offer is made on entry.
    // The move to x = -6 and back supplies that new entry.
    EXPECT_FALSE(ui->activateButton->activeSelf());
    teleport(Vec3(-6, 0, 6));
    run(2);
    teleport(Vec3(-1, 0, 6));
    run(2);
    EXPECT_TRUE(ui->activateButton->activeSelf());

    fpc->ActivateObject();
    EXPECT_FALSE(ui->activateButton->activeSelf());
    EXPECT_TRUE(activationObject->activeSelf());
    const double pressed = now();
    // 600 frames are 12 s, enough to cover the 10 s countdown from press to win.
    runUntil([&] { return fpc->m_HasWon; }, 600);
    EXPECT_NEAR(now() - pressed, 10.0, 0.021);
    EXPECT_FALSE(activationObject->activeSelf());
    // This wait starts at the win, so the window appears about 15 s after the press in total.
    EXPECT_NEAR(secondsUntilShown(ui->winWindow, 6), 5.0, 0.021);

    teleport(Vec3(-6, 0, 6));
    run(2);
    teleport(Vec3(-1, 0, 6));
    run(2);
    EXPECT_FALSE(ui->activateButton->activeSelf()) << "used once: no second offer";
}

TEST_F(ObjectivesTest, DeactivatingWinsOnItsLevelsAndOffersItsButtonOnlyWithTheItem) {
    // The first four levels win on deactivation. On 10 and 6 the target is still switched off and
    // the button still withdrawn, but no win follows.
    for (const char* level : {"2", "3", "5", "13", "10", "6"}) {
        SCOPED_TRACE(level);
        const std::string l = level;
        const bool wins = l == "2" || l == "3" || l == "5" || l == "13";
        load(level, [&](Scene& s) { trigger(s, "DisActivateObj", Vec3(0, 1, 6), Vec3(2, 2, 2)); });
        run(2);
        goTo("DisActivateObj");
        run(2);
        EXPECT_FALSE(ui->deactivateButton->activeSelf());
        // Leaves the place before granting the item, so that the next goTo is a fresh entry and
        // can raise the button.
        teleport(Vec3(0, 0, 0));
        run(2);
        fpc->m_HasDeactivationItem = true;
        goTo("DisActivateObj");
        run(2);
        EXPECT_TRUE(ui->deactivateButton->activeSelf());
        fpc->DisActivateObject();
        EXPECT_TRUE(fpc->m_ObjectDeactivated);
        EXPECT_FALSE(deactivationTarget->activeSelf());
        EXPECT_FALSE(ui->deactivateButton->activeSelf());
        EXPECT_EQ(fpc->m_HasWon, wins);
        teleport(Vec3(0, 0, 0));
        run(2);
        EXPECT_FALSE(ui->deactivateButton->activeSelf()) << "leaving hides it";
    }
}

TEST_F(ObjectivesTest, TheLevelFifteenFinaleShowsTheWinWindowFifteenSecondsAfterThePress) {
    load("15");
    run(3);
    // On this level the same handler starts the finale: it shows finaleObject, which the fixture
    // created inactive, and the win follows later instead of at once.
    fpc->DisActivateObject();
    EXPECT_TRUE(finaleObject->activeSelf());
    EXPECT_FALSE(fpc->m_HasWon) << "the finale wins only after its 10 s";
    // Indexes follow playControls(), so the single true at index 6 is playControl7, the one
    // control left on screen during the finale.
    const std::vector<bool> shown = {false, false, false, false, false, false, true};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(playControls()[i]->activeSelf(), shown[i]) << "control " << i + 1;
    // Two waits in a row: each may end on the frame after its due time.
    EXPECT_NEAR(secondsUntilShown(ui->winWindow, 16), 15.0, 0.041);
    EXPECT_TRUE(fpc->m_HasWon);
    EXPECT_EQ(preferences().getInt("CompletedLevels"), 15);
}

TEST_F(ObjectivesTest, WinningStoresTheLevelOnlyWhenHigherAndShowsTheWindowAfterItsDelay) {
    // storedBefore and storedAfter are the CompletedLevels preference around the win; delay is the
    // seconds from the win to its window.
    struct Case {
        const char* level;
        int storedBefore, storedAfter;
        double delay;
    };
    // Winning 4 over a stored 9 keeps 9, 4 over 3 raises it to 4, and 6 over 6 stays equal. Level
    // 12 is the row with the longer 10 s delay.
    for (Case c :
         {Case{"4", 9, 9, 5.0}, Case{"4", 3, 4, 5.0}, Case{"12", 0, 12, 10.0}, Case{"6", 6, 6, 5.0}}) {
        SCOPED_TRACE(std::string(c.level) + " over " + std::to_string(c.storedBefore));
        preferences().setInt("CompletedLevels", c.storedBefore);
        load(c.level);
        run(2);
        fpc->WinGame();
        EXPECT_TRUE(fpc->m_HasWon);
        EXPECT_EQ(preferences().getInt("CompletedLevels"), c.storedAfter);
        EXPECT_NEAR(secondsUntilShown(ui->winWindow, c.delay + 1), c.delay, 0.021);
        // Winning does not stop the player.
        for (Object* control : playControls()) EXPECT_TRUE(control->activeSelf());
    }
}

TEST_F(ObjectivesTest, OnceWonASecondPadlockIsNeitherOfferedNorOpened) {
    Object *first = nullptr, *second = nullptr;
    load("1", [&](Scene& s) {
        // The doors cover x from -1.3 to -0.3 and from 0.3 to 1.3, leaving a gap, so each padlock
        // can be aimed at separately from the start position.
        Object* a = box(s, "DoorA", Vec3(-0.8f, 1, 2), Vec3(1, 2, 0.1f));
        a->setTag("Door");
        a->setLayer(layers::index("DoorMainLayer"));
        a->addComponent<DoorContrScript>()->isUnlocked = false;
        Object* b = box(s, "DoorB", Vec3(0.8f, 1, 2), Vec3(1, 2, 0.1f));
        b->setTag("Door");
        b->setLayer(layers::index("DoorMainLayer"));
        b->addComponent<DoorContrScript>()->isUnlocked = false;
        for (Object* d : {a, b}) {
            // The padlock is a child of its door, so the offset is local: its centre sits 0.15 in
            // front of the door's centre, clear of the 0.05 half thickness and on the player's
            // side.
            Object* lock = box(s, d == a ? "PadlockA" : "PadlockB", Vec3(0, 0, -0.15f), Vec3(0.12f), d);
            lock->setTag("Lock");
            lock->setLayer(layers::index("LockLayer"));
            // Kinematic, so that gravity does not pull the padlock off the door before it is
            // opened.
            lock->addComponent<RigidBody>()->isKinematic = true;
            lock->addComponent<LockControl>();
            (d == a ? first : second) = lock;
        }
    });
    run(3);
    fpc->m_HasKey = true;
    ASSERT_EQ(aimAt("PadlockA"), "");
    run(1);
    ASSERT_TRUE(ui->lockButton->activeSelf());
    fpc->OpenLock();
    EXPECT_TRUE(fpc->m_HasWon);
    EXPECT_FALSE(ui->lockButton->activeSelf()) << "the win withdraws the offer at once";
    const double opened = now();
    // Still inside the 5 s before the win window, so the second padlock is tried while only the
    // win itself, and no window, can block it.
    run(100);  // 2 s
    ASSERT_EQ(aimAt("PadlockB"), "");
    run(1);
    EXPECT_FALSE(ui->lockButton->activeSelf());
    EXPECT_EQ(fpc->m_AimedLock, nullptr);
    // Calls the handler although no button is offered: the refusal must lie in the controller and
    // not only in the hidden button.
    fpc->OpenLock();
    EXPECT_TRUE(second->compareTag("Lock")) << "play has stopped: the second padlock stays shut";
    runUntil([&] { return ui->winWindow->activeSelf(); }, 400);
    EXPECT_NEAR(now() - opened, 5.0, 0.021);
    ui->winWindow->setActive(false);  // as if closed
    // 400 frames are 8 s, longer than the 5 s window delay, so a second win started by the other
    // padlock would show up here.
    run(400);
    EXPECT_FALSE(ui->winWindow->activeSelf()) << "one win, one window";
    EXPECT_TRUE(first->compareTag("Untagged"));
}

TEST_F(ObjectivesTest, ACatchHidesTheHeldItemAtOnceAndTheGameOverWindowFollowsAfterThreeAndAHalfSeconds) {
    Object* crate = nullptr;
    load("6", [&](Scene& s) { crate = pickItem(s, "Crate", Vec3(0, 0.1f, 2)); });
    run(5);
    ASSERT_EQ(aimAt("Crate"), "");
    run(1);
    ASSERT_TRUE(ui->pickButton->click());
    run(10);
    // Taken after the pick-up has settled, so the later comparison counts only the one sound
    // played by the catch.
    const size_t oneShots = playerAudio->oneShotCount();
    fpc->GameOver();
    EXPECT_TRUE(fpc->m_IsCaught);
    EXPECT_FALSE(crate->activeSelf());
    for (Object* control : playControls()) EXPECT_FALSE(control->activeSelf());
    EXPECT_EQ(playerAudio->oneShotCount(), oneShots + 1);
    EXPECT_FALSE(ui->gameOverWindow->activeSelf());
    EXPECT_NEAR(secondsUntilShown(ui->gameOverWindow, 5), 3.5, 0.021);
}

TEST_F(ObjectivesTest, ACatchDuringAWinCountdownLosesTheLevel) {
    // Level 10's activation and level 15's finale both win 10 s after the press.
    for (const char* level : {"10", "15"}) {
        SCOPED_TRACE(level);
        // 9 is lower than both levels tested, so a win that slipped through would visibly raise
        // the stored value.
        preferences().setInt("CompletedLevels", 9);
        load(level);
        run(2);
        if (std::string(level) == "10")
            fpc->ActivateObject();
        else
            fpc->DisActivateObject();
        // The catch falls halfway through the countdown. The 800 frames after it are 16 s, which
        // brings the total to 21 s, beyond the 15 s at which a win window could come.
        run(250);  // 5 s into the 10 s countdown
        fpc->GameOver();
        run(800);  // past the countdown and any win window it could bring
        EXPECT_FALSE(fpc->m_HasWon);
        EXPECT_EQ(preferences().getInt("CompletedLevels"), 9) << "a lost level unlocks nothing";
        EXPECT_FALSE(ui->winWindow->activeSelf());
        EXPECT_TRUE(ui->gameOverWindow->activeSelf());
    }
}

TEST_F(ObjectivesTest, CaughtOrWonPlayStopsAndNothingIsOffered) {
    for (bool caught : {true, false}) {
        SCOPED_TRACE(caught ? "caught" : "won");
        preferences().setFloat("Sensitivity", 10);
        Object* crate = nullptr;
        DoorContrScript* door = nullptr;
        // Crate and door stand in line ahead of the player, so one can be held while the other is
        // aimed at; the donut lies behind, out of reach until the teleport.
        load("6", [&](Scene& s) {
            crate = pickItem(s, "Crate", Vec3(0, 0.1f, 1.5f));
            Object* d = box(s, "Door", Vec3(0, 1, 2.2f), Vec3(1, 2, 0.1f));
            d->setTag("Door");
            d->setLayer(layers::index("DoorMainLayer"));
            door = d->addComponent<DoorContrScript>();
            trigger(s, "Donut", Vec3(0, 0.5f, -3), Vec3(0.4f))->setTag("Donut");
        });
        run(3);
        ASSERT_EQ(aimAt("Crate"), "");
        run(1);
        ASSERT_TRUE(ui->pickButton->click());
        ASSERT_EQ(aimAt("Door"), "");
        run(2);
        ASSERT_TRUE(ui->doorButton->activeSelf());
        // Starts charging a throw and leaves the button held, so the end of play arrives in the
        // middle of the charge.
        fpc->DropButtonDown();
        run(5);
        ASSERT_TRUE(fpc->m_IsCharging);

        if (caught)
            fpc->GameOver();
        else
            fpc->WinGame();
        EXPECT_FALSE(fpc->m_IsCharging);
        EXPECT_FALSE(ui->throwPowerSlider->object().activeSelf());
        EXPECT_FALSE(ui->dropButton->object().activeSelf()) << "the throw button does not outlive the end";
        // The release comes after the end has already cancelled the charge, so the crate must stay
        // in the hands.
        fpc->DropButtonUp();
        EXPECT_TRUE(fpc->m_IsHolding) << "a late release throws nothing";

        // Baselines for the look and jump checks, taken before any input is fed in.
        const float yaw = yawDegrees();
        const float feetY = player->position().y;
        engine.input().setAxis("Horizontal1", 1);
        engine.input().setButton("Jump", true);
        run(3);
        // Inputs are put back by hand because the engine, and with it the input state, is shared
        // by both passes of the loop.
        engine.input().setButton("Jump", false);
        engine.input().setAxis("Horizontal1", 0);
        EXPECT_NEAR(player->position().y, feetY, 0.01f) << "no jump";
        if (caught)
            EXPECT_NEAR(yawDegrees(), yaw, 1e-3f) << "no look under the catch scene";
        else
            EXPECT_GT(std::abs(yawDegrees() - yaw), 1.0f) << "a winner may look round";
        EXPECT_FALSE(ui->doorButton->activeSelf());
        // Pressing the door action directly must not open it either, even though the door was on
        // offer just before the end.
        fpc->ControlDoor();
        EXPECT_FALSE(door->isOpen);

        // Walking into a donut or a hiding place afterwards offers nothing either.
        teleport(Vec3(0, 0, -3));
        run(2);
        EXPECT_EQ(fpc->m_DonutCount, 1);
        EXPECT_FALSE(ui->donutButton->activeSelf());
        fpc->EatFood();
        EXPECT_EQ(fpc->m_DonutCount, 1);

        if (!caught) {
            fpc->GameOver();  // nothing turns a win into a loss
            // 300 frames are 6 s, longer than both the 3.5 s game over delay and the 5 s win
            // delay, so whichever window is coming has appeared.
            run(300);
            EXPECT_FALSE(fpc->m_IsCaught);
            EXPECT_FALSE(ui->gameOverWindow->activeSelf());
            EXPECT_TRUE(ui->winWindow->activeSelf());
        }
    }
}

TEST_F(ObjectivesTest, ChaseSwitchesTheMusicRequestedEveryFrame) {
    load("6");
    run(2);
    auto* sound = player->getComponentInChildren<SoundContr>();
    // Compares shared pointers, so it must be the very clip the fixture assigned and not merely
    // one like it.
    EXPECT_EQ(musicAudio->clip, sound->musicClip);
    EXPECT_TRUE(musicAudio->isPlaying());
    // The flag is set from outside, as a chaser would do; one frame is enough for the music to
    // follow it in either direction.
    fpc->m_IsChased = true;
    run(1);
    EXPECT_EQ(musicAudio->clip, sound->catchClip);
    fpc->m_IsChased = false;
    run(1);
    EXPECT_EQ(musicAudio->clip, sound->musicClip);
}

}  // namespace
}  // namespace hm::testing
