/*
 * Covers what the player does with things in view: picking up, carrying, charging and throwing,
 * opening doors and padlocks, breaking glass and eating. A test loads a small scene, points the
 * camera with aimAt, and runs frames so that the player script refreshes its targets and buttons.
 * It then clicks a button or calls the script's handler directly. Target, listener and button
 * visibility are checked together because they have to change together. Order matters throughout:
 * an offer exists only after a frame has run with the new aim, and a throw needs an item already
 * in hand.
 */
#include "tests/player/PlayerFixture.h"
#include "world/BreakGlassScript.h"
#include "world/DoorContrScript.h"
#include "world/LockControl.h"

namespace hm::testing {
namespace {

Object* door(Scene& s, const std::string& name, const Vec3& position, bool unlocked) {
    Object* o = PlayerFixture::box(s, name, position, Vec3(1, 2, 0.1f));
    o->setTag("Door");
    o->setLayer(layers::index("DoorMainLayer"));
    o->addComponent<DoorContrScript>()->isUnlocked = unlocked;
    return o;
}

// A padlock hanging on a locked door, as the door's child.
Object* padlock(Scene& s, const std::string& name, Object* onDoor, const Vec3& local) {
    // The door is passed as parent, so the position is relative to it. At local z = -0.15 the
    // padlock spans -0.21 to -0.09, in front of the door's face at -0.05, and an aim from that
    // side meets the padlock first.
    Object* o = PlayerFixture::box(s, name, local, Vec3(0.12f), onDoor);
    o->setTag("Lock");
    o->setLayer(layers::index("LockLayer"));
    // Kinematic, so it hangs in place instead of falling at load. It has to come free when opened,
    // as the padlock test checks by its height.
    o->addComponent<RigidBody>()->isKinematic = true;
    o->addComponent<LockControl>();
    return o;
}

class InteractionTest : public PlayerFixture {
  protected:
    Button* pickButton() { return ui->pickButton; }
    Button* doorButton() { return ui->doorButton->getComponent<Button>(); }
    Button* lockButton() { return ui->lockButton->getComponent<Button>(); }
    // Looks straight ahead along +Z from where the player stands.
    void lookLevel() {
        player->setLocalRotation(Quat(1, 0, 0, 0));
        camera->setLocalRotation(Quat(1, 0, 0, 0));
        // Runs after both rotations are set, so that the mouse look starts from the level pose and
        // not from the aim used for the pick-up.
        fpc->m_MouseLook.Init(*player, *camera);
    }
    void pickUpCrate() {
        // A failed ASSERT returns from this helper only. The calling test goes on, so its later
        // checks may fail as a consequence.
        ASSERT_EQ(aimAt("Crate"), "");
        run(1);
        ASSERT_TRUE(pickButton()->click());
        ASSERT_TRUE(fpc->m_IsHolding);
        lookLevel();
        // Thirty frames let the crate swing from the floor to the hold point, so that throws start
        // from a settled position.
        run(30);
    }
};

TEST_F(InteractionTest, ThePickButtonOutlastsAWallInReachAndStillPicksTheLastItem) {
    Object* crate = nullptr;
    load("6", [&](Scene& s) {
        crate = pickItem(s, "Crate", Vec3(0, 0.1f, 2));
        // The wall's near face is at x = 2.1, inside the 2.8 reach, so turning to it swaps one hit
        // for another and does not leave the aim empty.
        box(s, "Wall", Vec3(2.2f, 1.5f, 0), Vec3(0.2f, 3, 4));
    });
    run(10);
    EXPECT_FALSE(pickButton()->object().activeSelf());
    ASSERT_EQ(aimAt("Crate"), "");
    run(3);
    EXPECT_TRUE(pickButton()->object().activeSelf());
    EXPECT_EQ(fpc->m_PickTarget, crate);
    EXPECT_EQ(pickButton()->clicked.listenerCount(), 1u) << "added once, remembered by its flag";

    ASSERT_EQ(aimAt("Wall"), "");
    run(3);
    // Repeats the look as a ray of the same reach that ignores the player. It proves that the wall
    // is really hit, so the button's survival is not just an aim that missed.
    auto wall = world->raycast(camera->position(), camera->forward(), 2.8f, layers::kAll, player);
    ASSERT_TRUE(wall && wall->object->name() == "Wall");
    EXPECT_TRUE(pickButton()->object().activeSelf());
    EXPECT_EQ(fpc->m_PickTarget, crate);

    ASSERT_TRUE(pickButton()->click());
    EXPECT_TRUE(fpc->m_IsHolding);
    EXPECT_EQ(crate->parent(), hands);
    EXPECT_FALSE(pickButton()->object().activeSelf());
    // The pick must take its listener off as well as hide the button. A listener left behind would
    // add up with the one from the next offer.
    EXPECT_EQ(pickButton()->clicked.listenerCount(), 0u);
    EXPECT_TRUE(ui->dropButton->object().activeSelf());
    EXPECT_FALSE(ui->throwPowerSlider->object().activeSelf());
    auto* body = crate->getComponent<RigidBody>();
    EXPECT_FALSE(body->useGravity);
    // The raised drag damps the crate while it is carried without gravity, which helps it come to
    // rest at the hold point.
    EXPECT_EQ(body->drag, 10.0f);
    EXPECT_EQ(body->angularDrag, 10.0f);
    run(30);
    EXPECT_LT(glm::distance(crate->position(), holdPoint->position()), 0.01f) << "carried at the hold point";
}

TEST_F(InteractionTest, NothingWithinReachHidesAnOfferedPickButton) {
    load("6", [&](Scene& s) {
        pickItem(s, "Crate", Vec3(0, 0.1f, 2));
        // An object without a collider, 40 up. It gives aimAt a direction in which a ray finds
        // nothing within reach.
        s.createObject("Sky")->setLocalPosition(Vec3(0, 40, 5));
    });
    run(5);
    ASSERT_EQ(aimAt("Crate"), "");
    run(1);
    ASSERT_TRUE(pickButton()->object().activeSelf());
    ASSERT_EQ(aimAt("Sky"), "");
    run(1);
    EXPECT_FALSE(pickButton()->object().activeSelf());
}

TEST_F(InteractionTest, ATakeOfferLapsesOnceTheItemIsOutOfReach) {
    Object* crate = nullptr;
    load("6", [&](Scene& s) {
        crate = pickItem(s, "Crate", Vec3(0, 0.1f, 2));
        // Thirty long, from z = -15 to 15, so the same wall is 2.1 away both at the start and
        // after the walk. Only the distance to the crate changes.
        box(s, "Wall", Vec3(2.2f, 1.5f, 0), Vec3(0.2f, 3, 30));
    });
    run(5);
    ASSERT_EQ(aimAt("Crate"), "");
    run(1);
    ASSERT_TRUE(pickButton()->object().activeSelf());
    // Walk away along the wall with the aim on it, always within 2.8 m.
    player->setLocalRotation(glm::angleAxis(glm::radians(90.0f), kUp));
    camera->setLocalRotation(Quat(1, 0, 0, 0));
    fpc->m_MouseLook.Init(*player, *camera);
    run(1);
    EXPECT_TRUE(pickButton()->object().activeSelf()) << "still in reach: the offer stands";
    // The crate at z = 2 is now 6.5 away along z alone, well past 2.8, while the wall is as close
    // as before. The lapse must therefore come from the item's distance and not from an empty aim.
    teleport(Vec3(0, 0, -4.5f));
    run(1);
    EXPECT_FALSE(pickButton()->object().activeSelf());
    EXPECT_FALSE(pickButton()->click());
    fpc->m_PickTarget = crate;  // even a stale target is not pulled in from afar
    EXPECT_FALSE(fpc->m_IsHolding);
    EXPECT_EQ(crate->parent(), nullptr);
}

TEST_F(InteractionTest, FromAnUnlockedDoorStraightToALockedOneTheButtonGoesAndTheLockedDoorStaysShut) {
    Object *open = nullptr, *locked = nullptr;
    load("6", [&](Scene& s) {
        // The doors cover x from -1.1 to -0.1 and from 0.1 to 1.1. aimAt jumps from one to the
        // other, so no frame with an empty aim can clear the first offer in between.
        open = door(s, "DoorA", Vec3(-0.6f, 1, 2), true);
        locked = door(s, "DoorB", Vec3(0.6f, 1, 2), false);
        s.createObject("Sky")->setLocalPosition(Vec3(0, 40, 5));
    });
    run(5);
    ASSERT_EQ(aimAt("DoorB"), "");
    run(2);
    EXPECT_FALSE(ui->doorButton->activeSelf()) << "a locked door alone offers no button";
    ASSERT_EQ(aimAt("DoorA"), "");
    run(2);
    EXPECT_TRUE(ui->doorButton->activeSelf());
    ASSERT_EQ(aimAt("DoorB"), "");
    run(2);
    EXPECT_FALSE(ui->doorButton->activeSelf()) << "the unlocked door's offer does not carry over";
    EXPECT_EQ(fpc->m_AimedDoor, locked->getComponent<DoorContrScript>());
    // Even called directly (a key bound to the button), the locked door stays shut.
    fpc->ControlDoor();
    EXPECT_FALSE(locked->getComponent<DoorContrScript>()->isOpen);
    EXPECT_FALSE(open->getComponent<DoorContrScript>()->isOpen);

    ASSERT_EQ(aimAt("DoorA"), "");
    run(2);
    ASSERT_TRUE(doorButton()->click());
    EXPECT_TRUE(open->getComponent<DoorContrScript>()->isOpen) << "the unlocked one still opens";

    // Aiming at nothing has to undo the whole offer: button, listener and remembered door.
    ASSERT_EQ(aimAt("Sky"), "");
    run(1);
    EXPECT_FALSE(ui->doorButton->activeSelf());
    EXPECT_EQ(doorButton()->clicked.listenerCount(), 0u);
    EXPECT_EQ(fpc->m_AimedDoor, nullptr);
}

TEST_F(InteractionTest, APadlockOffersItsButtonOnlyWithAKeyAndNothingOnceOpenedAndFalling) {
    Object *lockedDoor = nullptr, *lock = nullptr, *key = nullptr;
    // Level 4 is one of those that a padlock wins, so this test can check the win along with the
    // offer.
    load("4", [&](Scene& s) {
        lockedDoor = door(s, "LockedDoor", Vec3(0, 1, 2), false);
        lock = padlock(s, "Padlock", lockedDoor, Vec3(0, 0, -0.15f));
        // Far to the side, so the first look at the padlock happens without the key. Walking into
        // this trigger is what gives it.
        key = trigger(s, "Key", Vec3(-5, 0.5f, 0), Vec3(0.6f));
    });
    run(5);
    ASSERT_EQ(aimAt("Padlock"), "");
    run(3);
    EXPECT_FALSE(ui->lockButton->activeSelf());
    EXPECT_EQ(fpc->m_AimedLock, nullptr);

    teleport(Vec3(-5, 0, 0));
    run(2);
    EXPECT_TRUE(fpc->m_HasKey);
    EXPECT_TRUE(ui->keyNotice->activeSelf());
    const double took = now();
    // The key counts as held at once, but its object stays for about 0.3 s. The limit of 100
    // frames, 2 s, ends the wait if it is not removed.
    runUntil([&] { return key->removed(); }, 100);
    EXPECT_NEAR(now() - took, 0.3, 0.03);

    teleport(Vec3(0, 0, 0));
    ASSERT_EQ(aimAt("Padlock"), "");
    run(1);
    EXPECT_TRUE(ui->lockButton->activeSelf());
    EXPECT_EQ(fpc->m_AimedLock, lock->getComponent<LockControl>());
    EXPECT_EQ(lockButton()->clicked.listenerCount(), 1u);

    ASSERT_TRUE(lockButton()->click());
    EXPECT_TRUE(lockedDoor->getComponent<DoorContrScript>()->isUnlocked);
    EXPECT_TRUE(fpc->m_HasWon) << "level 4 is won by a padlock";
    EXPECT_TRUE(fpc->m_HasKey) << "the key is kept";
    // The falling padlock can still cross the line of sight, so the offer is checked on each frame
    // and not just at the end. Twenty frames are 0.4 s, enough for a free fall of well over the
    // 0.1 asked for below.
    for (int i = 0; i < 20; ++i) {
        run(1);
        EXPECT_FALSE(ui->lockButton->activeSelf()) << i;
        EXPECT_EQ(fpc->m_AimedLock, nullptr) << i;
    }
    EXPECT_EQ(lockButton()->clicked.listenerCount(), 0u);
    EXPECT_LT(lock->position().y, 0.9f) << "the padlock drops";
}

TEST_F(InteractionTest, OpeningAPadlockWinsOnlyOnItsLevels) {
    // Three winning levels and three others. Levels 12 and 15 both begin with the digit of level 1
    // but differ in outcome, so the level must be matched as a whole number.
    for (const char* level : {"1", "4", "12", "2", "6", "15"}) {
        SCOPED_TRACE(level);
        const bool wins =
            std::string(level) == "1" || std::string(level) == "4" || std::string(level) == "12";
        load(level, [&](Scene& s) {
            Object* d = door(s, "LockedDoor", Vec3(0, 1, 2), false);
            padlock(s, "Padlock", d, Vec3(0, 0, -0.15f));
        });
        run(3);
        // Given directly to skip the key's pick-up. It must be set before the frame that follows,
        // because without it the padlock is not taken as a target.
        fpc->m_HasKey = true;
        ASSERT_EQ(aimAt("Padlock"), "");
        run(1);
        fpc->OpenLock();
        EXPECT_EQ(fpc->m_HasWon, wins);
    }
}

TEST_F(InteractionTest, TheChargeSweepsUpAndDownInThirtyThreeStepsAndIgnoresASecondPress) {
    load("6", [&](Scene& s) { pickItem(s, "Crate", Vec3(0, 0.1f, 2)); });
    run(5);
    pickUpCrate();
    // The charge moves 0.07 a frame and is clamped at 2.3. Thirty-two steps give 2.24 and the 33rd
    // would give 2.31, so it stops at 2.3. The way down mirrors this, 0.06 after 32 steps and then
    // 0, which makes a full sweep 66 frames.
    fpc->DropButtonDown();
    EXPECT_TRUE(fpc->m_IsCharging);
    EXPECT_TRUE(ui->throwPowerSlider->object().activeSelf());
    EXPECT_EQ(ui->throwPowerSlider->value(), 0.0f);
    std::vector<float> values;
    for (int i = 0; i < 70; ++i) {
        run(1);
        // Pressed after the tenth step, at 0.70. A restart would drop the value to 0 and a second
        // sweep would double the step, and either would break the values checked below.
        if (i == 9) fpc->DropButtonDown();  // ignored: no restart, no second sweep
        values.push_back(ui->throwPowerSlider->value());
    }
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(values[size_t(i)], 0.07f * float(i + 1), 1e-4f) << i;
    EXPECT_FLOAT_EQ(values[32], 2.3f) << "the 33rd step reaches the top";
    for (int i = 33; i < 65; ++i) EXPECT_NEAR(values[size_t(i)], 2.3f - 0.07f * float(i - 32), 1e-4f) << i;
    EXPECT_FLOAT_EQ(values[65], 0.0f) << "the 33rd step down reaches the bottom";
    EXPECT_NEAR(values[66], 0.07f, 1e-4f) << "and the sweep starts again";
    EXPECT_TRUE(fpc->m_IsCharging);
}

TEST_F(InteractionTest, ThrowImpulseFollowsThePowerOnRelease) {
    struct Case {
        int frames;
        float power;
    };
    // Frame 33 is the top of the sweep and frame 66 its return to zero, so the two cases take the
    // strongest and the weakest throw.
    for (Case c : {Case{33, 2.3f}, Case{66, 0.0f}}) {
        SCOPED_TRACE(c.frames);
        Object* crate = nullptr;
        load("6", [&](Scene& s) { crate = pickItem(s, "Crate", Vec3(0, 0.1f, 2)); });
        run(5);
        pickUpCrate();
        fpc->DropButtonDown();
        run(c.frames);
        // Counted just before the release, so that exactly one more sound can be put down to the
        // throw.
        const size_t oneShots = playerAudio->oneShotCount();
        fpc->DropButtonUp();
        EXPECT_FALSE(fpc->m_IsCharging);
        EXPECT_FLOAT_EQ(fpc->m_ThrowPower, c.power);
        EXPECT_FALSE(fpc->m_IsHolding);
        EXPECT_EQ(crate->parent(), nullptr);
        EXPECT_FALSE(ui->dropButton->object().activeSelf());
        EXPECT_FALSE(ui->throwPowerSlider->object().activeSelf());
        EXPECT_EQ(playerAudio->oneShotCount(), oneShots + 1);
        auto* body = crate->getComponent<RigidBody>();
        EXPECT_TRUE(body->useGravity);
        EXPECT_EQ(body->mass, 1.0f);
        // Camera forward is +Z: (10 f.x, f.y + 5, 10 f.z) x power, on one kilogram.
        const Vec3 v = body->velocity();
        // At power 2.3 this means 11.5 up and 23 ahead, and at power 0 no speed at all. It is read
        // before another frame runs, so gravity has not yet changed it.
        EXPECT_NEAR(v.x, 0.0f, 0.1f);
        EXPECT_NEAR(v.y, 5.0f * c.power, 0.1f);
        EXPECT_NEAR(v.z, 10.0f * c.power, 0.1f);
        const float slider = ui->throwPowerSlider->value();
        // The slider is hidden by now, but its value would still move if the sweep were running
        // on.
        run(5);
        EXPECT_EQ(ui->throwPowerSlider->value(), slider) << "the charge stopped with the release";
    }
}

// A pane as the level has it: a trigger round it, the intact glass (solid) and the shards.
Object* pane(Scene& s, const Vec3& position) {
    // The trigger is 0.6 deep around glass only 0.02 thick, so an item is inside it before it
    // reaches the pane itself.
    Object* o = PlayerFixture::trigger(s, "Pane", position, Vec3(1.2f, 1.2f, 0.6f));
    o->setLayer(layers::index("Glass"));
    Object* intact = PlayerFixture::box(s, "Intact", Vec3(0), Vec3(1.2f, 1.2f, 0.02f), o);
    intact->setLayer(layers::index("Glass"));
    s.createObject("Shattered", o);
    // Added once both children exist. The tests read the script's intactGlass without having set
    // it, so the script looks up its own parts.
    o->addComponent<BreakGlassScript>();
    return o;
}

TEST_F(InteractionTest, ACarriedItemStaysOnThePlayersSideOfWallsDoorsAndGlass) {
    for (const char* layer : {"Walls", "DoorMainLayer", "Glass"}) {
        SCOPED_TRACE(layer);
        Object* crate = nullptr;
        Object* barrier = nullptr;
        load("6", [&](Scene& s) {
            // Behind the player, so the barrier in front cannot get in the way of the pick-up.
            crate = pickItem(s, "Crate", Vec3(0, 0.1f, -2));
            barrier = box(s, "Barrier", Vec3(0, 1.5f, 0.55f), Vec3(3, 3, 0.1f));
            barrier->setLayer(layers::index(layer));
        });
        run(5);
        ASSERT_EQ(aimAt("Crate"), "");
        run(1);
        ASSERT_TRUE(pickButton()->click());
        lookLevel();  // facing the barrier, whose near face is closer than the hold point
        run(30);
        // Guards the test itself: with the hold point beyond the face at z = 0.5, an unhindered
        // crate would end up on the far side.
        ASSERT_GT(holdPoint->position().z, 0.5f);
        EXPECT_LT(crate->position().z, 0.5f) << "kept this side of the barrier's face";
        EXPECT_GT(crate->position().z, 0.1f) << "as far out as the barrier lets it";
    }
}

TEST_F(InteractionTest, AnItemHeldAgainstAPaneAndThrownBreaksIt) {
    // Both ends of the charge are tried, because even a throw without speed must break a pane that
    // the item rests against.
    for (float power : {2.3f, 0.0f}) {
        SCOPED_TRACE(power);
        Object* crate = nullptr;
        Object* glass = nullptr;
        load("6", [&](Scene& s) {
            crate = pickItem(s, "Crate", Vec3(0, 0.1f, -2));
            // The trigger begins at z = 0.3, so the carried crate can already be inside it. Being
            // there must not break the glass while the item is held.
            glass = pane(s, Vec3(0, 1.6f, 0.6f));
        });
        run(5);
        ASSERT_EQ(aimAt("Crate"), "");
        run(1);
        ASSERT_TRUE(pickButton()->click());
        lookLevel();
        run(30);
        auto* script = glass->getComponent<BreakGlassScript>();
        EXPECT_FALSE(script->isBroken) << "carried, it only rests against the glass";
        EXPECT_LT(crate->position().z, 0.6f);
        fpc->DropButtonDown();
        run(power > 0 ? 33 : 66);
        fpc->DropButtonUp();
        run(5);
        EXPECT_TRUE(script->isBroken);
        EXPECT_FALSE(script->intactGlass->activeSelf());
    }
}

TEST_F(InteractionTest, EatingTheLastDonutGivesStaminaAndClearsTheButtonAndCount) {
    Object* donut = nullptr;
    load("6", [&](Scene& s) {
        donut = trigger(s, "Donut", Vec3(0, 0.5f, 5), Vec3(0.4f));
        donut->setTag("Donut");
    });
    run(5);
    teleport(Vec3(0, 0, 5));
    run(1);
    EXPECT_EQ(fpc->m_DonutCount, 1);
    EXPECT_TRUE(ui->donutButton->activeSelf());
    EXPECT_EQ(ui->donutCountText->text, "1");
    EXPECT_TRUE(donut->removed()) << "eaten up at once";

    // Half full, so the 25 points from one donut show in full as 75 without meeting the ceiling of
    // 100.
    fpc->m_Stamina = 50;
    const size_t oneShots = playerAudio->oneShotCount();
    fpc->EatFood();
    EXPECT_EQ(fpc->m_DonutCount, 0);
    EXPECT_FLOAT_EQ(fpc->m_Stamina, 75.0f);
    EXPECT_EQ(ui->donutCountText->text, "");
    EXPECT_FALSE(ui->donutButton->activeSelf());
    EXPECT_EQ(playerAudio->oneShotCount(), oneShots + 1);

    // With none left, a further call must give no stamina and must not take the count below zero.
    fpc->EatFood();
    EXPECT_EQ(fpc->m_DonutCount, 0);
    EXPECT_FLOAT_EQ(fpc->m_Stamina, 75.0f);
    EXPECT_EQ(ui->donutCountText->text, "");
}

TEST_F(InteractionTest, EatingAboveTheCeilingIsClampedOnTheNextFrame) {
    load("6");
    run(3);
    fpc->m_DonutCount = 2;
    // Starting from 100, one donut gives 125. Eating itself does not clamp; the next frame's
    // update brings the value back to 100.
    fpc->EatFood();
    EXPECT_FLOAT_EQ(fpc->m_Stamina, 125.0f);
    EXPECT_EQ(ui->donutCountText->text, "1");
    run(1);
    EXPECT_FLOAT_EQ(fpc->m_Stamina, 100.0f);
}

}  // namespace
}  // namespace hm::testing
