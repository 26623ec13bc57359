/*
 * Measures the player's movement frame by frame: running and stamina, jumping and falling,
 * footsteps, look, camera bob and pushing. Input is set through the engine's axes or the run
 * button and stays in force until it is changed, while run advances the frames that turn it into
 * motion. Many expected values are per-frame amounts worked out from a step of 0.02 s, so a check
 * one frame early or late can fail. Several tests stop on the very frame the player lands or
 * leaves the ground, because what happens on the next one is the point.
 */
#include <algorithm>

#include "tests/player/PlayerFixture.h"

namespace hm::testing {
namespace {

class MovementTest : public PlayerFixture {};

// One sample, taken after a frame has run. Stamina is in points up to 100, while the slider holds
// a fraction from 0 to 1.
struct StaminaFrame {
    float stamina, slider, speed, forward;
    bool barShown;
};

TEST_F(MovementTest, RunningDrainsSixteenPerSecondNetAndDropsToWalkingSpeedWithForwardStillForced) {
    load();
    run(20);
    ASSERT_FALSE(ui->staminaBar->activeSelf());
    // Run stays held for the rest of the test, also once the stamina is used up.
    fpc->RunButtonDown();
    std::vector<StaminaFrame> frames;
    for (int i = 0; i < 400; ++i) {  // 8 s
        run(1);
        frames.push_back({fpc->m_Stamina, ui->staminaSlider->value(), fpc->m_Speed, fpc->m_Input.y,
                          ui->staminaBar->activeSelf()});
    }
    // The first running frame still tops up to the ceiling, so the bar shows from the second.
    EXPECT_FALSE(frames[0].barShown);
    // A frame of running costs 0.5 and recovery gives back 9 x 0.02 = 0.18, a net loss of 0.32. On
    // this first frame the recovery is lost to the ceiling, so the full 0.5 shows.
    EXPECT_NEAR(frames[0].stamina, 99.5f, 1e-4f);
    EXPECT_TRUE(frames[1].barShown);
    for (size_t i = 1; i < frames.size(); ++i) {
        // The slider shows the stamina of the frame before, as a fraction.
        EXPECT_NEAR(frames[i].slider, std::clamp(frames[i - 1].stamina / 100.0f, 0.0f, 1.0f), 1e-5f) << i;
        EXPECT_EQ(frames[i].forward, 1.0f) << "forward is forced while run is held, frame " << i;
    }
    // One second in: 16 gone.
    EXPECT_NEAR(frames[49].stamina, 100.0f - 0.5f - 16.0f * 49 * kFrame, 0.01f);
    // Speed 7 until the stamina went below zero, 4.2 on the physics step after.
    auto firstNegative = std::find_if(frames.begin(), frames.end(), [](auto& f) { return f.stamina < 0; });
    ASSERT_NE(firstNegative, frames.end());
    // One is added because sample 0 already stands for one frame run. At 0.32 a frame, 99.5 runs
    // out on the 312th frame, at 6.24 s.
    const double secondsToEmpty = double(firstNegative - frames.begin() + 1) * kFrame;
    EXPECT_NEAR(secondsToEmpty, 6.25, 0.05);
    for (auto it = frames.begin(); it != firstNegative; ++it) EXPECT_EQ(it->speed, 7.0f);
    // Starts one sample after the first negative one, since the speed changes only on the next
    // physics step. From then on the stamina hovers around empty, at most one frame's cost of 0.5
    // below zero.
    for (auto it = firstNegative + 1; it != frames.end(); ++it) {
        EXPECT_EQ(it->speed, 4.2f);
        EXPECT_LE(it->stamina, 0.0f);
        EXPECT_GE(it->stamina, -0.5f - 1e-4f);
    }
    // And the player really walks on at 4.2 m/s, straight ahead.
    const Vec3 before = player->position();
    run(50);
    EXPECT_NEAR(player->position().z - before.z, 4.2f, 0.05f);
    EXPECT_NEAR(player->position().x - before.x, 0.0f, 1e-3f);
}

TEST_F(MovementTest, StaminaClimbsNinePerSecondAfterReleaseAndTheBarHidesOnTheFrameItIsFull) {
    load();
    run(5);
    fpc->RunButtonDown();
    // 6.6 s of running, a little more than the 6.25 s that empty the stamina.
    run(330);
    ASSERT_LE(fpc->m_Stamina, 0.0f);
    fpc->RunButtonUp();
    int hiddenAt = -1;
    float previous = fpc->m_Stamina;
    for (int i = 1; i <= 700 && hiddenAt < 0; ++i) {
        run(1);
        const bool full = fpc->m_Stamina >= 100.0f;
        // Unlike at the start of a run, the bar must not lag here: it has to be gone on the same
        // frame that the stamina is full.
        EXPECT_EQ(ui->staminaBar->activeSelf(), !full) << i;
        // Steps that begin at or below zero are left out, and so is the last one, which the
        // ceiling may cut short. The others must each add 0.18.
        if (previous > 0 && !full) {
            EXPECT_NEAR(fpc->m_Stamina - previous, 9.0f * kFrame, 1e-3f) << i;
        }
        if (full) hiddenAt = i;
        previous = fpc->m_Stamina;
    }
    ASSERT_GT(hiddenAt, 0);
    // From empty, 100 points at 9 a second take 11.1 s, or about 556 frames. The loop's limit of
    // 700 leaves room for that.
    EXPECT_NEAR(hiddenAt * kFrame, 100.0 / 9.0, 0.05);
    EXPECT_EQ(fpc->m_Speed, 4.2f);
}

TEST_F(MovementTest, AJumpPressedInTheAirHappensOnTheFirstGroundedPhysicsStep) {
    load();
    run(5);
    teleport(Vec3(0, 2.0f, 0));
    run(3);
    ASSERT_FALSE(mover->isGrounded());
    engine.input().setButton("Jump", true);
    run(1);
    // The button is down for a single frame in mid-air, so the jump can happen later only if the
    // press is remembered in m_JumpRequested.
    engine.input().setButton("Jump", false);
    ASSERT_TRUE(fpc->m_JumpRequested);
    ASSERT_FALSE(fpc->m_Jumping);
    // Stops on the first grounded frame. Running even one more would use up the request before it
    // can be checked.
    const int fallFrames = runUntil([&] { return mover->isGrounded(); }, 200);
    ASSERT_TRUE(mover->isGrounded());
    ASSERT_GT(fallFrames, 5);
    // Landed: the request is still waiting, the landing sound plays.
    EXPECT_TRUE(fpc->m_JumpRequested);
    EXPECT_EQ(playerAudio->clip, landClip);
    const float groundY = player->position().y;
    run(1);
    EXPECT_FALSE(fpc->m_JumpRequested);
    EXPECT_TRUE(fpc->m_Jumping);
    EXPECT_EQ(playerAudio->clip, jumpClip);
    EXPECT_TRUE(playerAudio->isPlaying());
    EXPECT_GT(player->position().y, groundY);
}

TEST_F(MovementTest, WalkingOffALedgeResetsTheVerticalSpeedThenGravityBuildsItUp) {
    // The top of the ledge is at y = 1 and its edge at z = 2, about half a second of walking away.
    load("6", [](Scene& s) { box(s, "Ledge", Vec3(0, 0.5f, 0), Vec3(4, 1, 4)); });
    teleport(Vec3(0, 1.0f, 0));
    run(10);
    ASSERT_TRUE(mover->isGrounded());
    engine.input().setAxis("Vertical", 1);
    const int walked = runUntil([&] { return !mover->isGrounded(); }, 200);
    ASSERT_LT(walked, 200);
    EXPECT_FALSE(fpc->m_Jumping);
    // While grounded the vertical speed may hold another value, so it must be reset on leaving the
    // edge or the fall would start with it.
    EXPECT_EQ(fpc->m_MoveVelocity.y, 0.0f) << "the first airborne frame starts the fall from rest";
    const float gravityStep = -9.81f * fpc->m_GravityMultiplier * kFrame;
    run(1);
    EXPECT_NEAR(fpc->m_MoveVelocity.y, gravityStep, 1e-4f);
    run(1);
    // Two equal steps show that gravity adds up once per frame from zero.
    EXPECT_NEAR(fpc->m_MoveVelocity.y, 2 * gravityStep, 1e-4f);
}

TEST_F(MovementTest, LandingPlaysTheLandingSoundAndTheNextStepIsDueHalfAUnitLater) {
    load();
    run(5);
    teleport(Vec3(0, 1.0f, 0));
    run(2);
    ASSERT_FALSE(mover->isGrounded());
    runUntil([&] { return mover->isGrounded(); }, 200);
    ASSERT_TRUE(mover->isGrounded());
    EXPECT_EQ(playerAudio->clip, landClip);
    EXPECT_TRUE(playerAudio->isPlaying());
    // Landing moves the next step to half a unit from now, so that no footstep sounds on top of
    // the landing.
    EXPECT_FLOAT_EQ(fpc->m_NextStep, fpc->m_StepCycle + 0.5f);
    EXPECT_EQ(fpc->m_MoveVelocity.y, 0.0f);
}

TEST_F(MovementTest, WhileCaughtThePlayerCannotMoveAcrossButStillFalls) {
    load();
    run(5);
    engine.input().setAxis("Vertical", 1);
    engine.input().setAxis("Horizontal", 1);
    run(5);
    teleport(Vec3(0, 3.0f, 0));
    // Called in the air with both axes still held, so the lack of sideways motion is due to this
    // call and not to missing input.
    fpc->GameOver();
    const Vec3 start = player->position();
    run(20);
    EXPECT_EQ(fpc->m_Speed, 0.0f);
    EXPECT_EQ(fpc->m_WalkSpeed, 0.0f);
    EXPECT_NEAR(player->position().x, start.x, 1e-4f);
    EXPECT_NEAR(player->position().z, start.z, 1e-4f);
    EXPECT_LT(player->position().y, start.y - 0.5f);
    runUntil([&] { return mover->isGrounded(); }, 200);
    // Checked again on the ground, where held keys could take effect once more after landing.
    run(20);
    EXPECT_NEAR(player->position().x, start.x, 1e-4f);
    EXPECT_NEAR(player->position().z, start.z, 1e-4f);
}

TEST_F(MovementTest, FootstepsNeverRepeatAClipTwiceInARow) {
    load();
    run(10);
    engine.input().setAxis("Vertical", 1);
    std::vector<SharedClip> played;
    size_t oneShots = playerAudio->oneShotCount();
    for (int i = 0; i < 1500; ++i) {
        const float nextStep = fpc->m_NextStep;
        run(1);
        // A step counts only when the next step was rescheduled and a one-shot sound was played in
        // the same frame. The schedule alone is not enough, since landing moves it too.
        if (fpc->m_NextStep != nextStep && playerAudio->oneShotCount() > oneShots)
            played.push_back(playerAudio->clip);
        oneShots = playerAudio->oneShotCount();
    }
    // The loop covers 30 s of walking, and more than 30 steps give each clip a fair chance to turn
    // up.
    ASSERT_GT(played.size(), 30u);
    for (size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << "step " << i;
    // Every clip gets its turn; the rule is not a fixed alternation of two.
    for (const SharedClip& clip : footsteps)
        EXPECT_NE(std::find(played.begin(), played.end(), clip), played.end()) << clip->name;
}

TEST_F(MovementTest, LevelStartClampsTheStoredSensitivityWritesItBackAndAppliesVolumes) {
    struct Case {
        float stored, shown;
    };
    // One value above the maximum, one just under the 5 that the slider gets first, and one
    // exactly at the maximum. With 4.9, a leftover 5 would be noticed.
    for (Case c : {Case{50.0f, 40.0f}, Case{4.9f, 4.9f}, Case{40.0f, 40.0f}}) {
        SCOPED_TRACE(c.stored);
        preferences().setFloat("Sensitivity", c.stored);
        preferences().setFloat("Volume", 0.25f);
        preferences().setFloat("MusicVolume", 0.75f);
        std::vector<float> heard;
        load("6", [&](Scene&) {
            // Added while the scene is being built, before the level start sets the slider, so
            // that the first value is heard too.
            ui->sensitivitySlider->valueChanged.addListener([&](float v) { heard.push_back(v); });
        });
        run(1);
        EXPECT_EQ(ui->sensitivitySlider->maxValue(), 40.0f);
        EXPECT_FLOAT_EQ(ui->sensitivitySlider->value(), c.shown);
        EXPECT_FLOAT_EQ(preferences().getFloat("Sensitivity"), c.shown);
        EXPECT_FLOAT_EQ(fpc->m_MouseLook.XSensitivity, c.shown);
        // The vertical look runs at 0.6 of the horizontal, so a stored 50 becomes 40 across and 24
        // up and down.
        EXPECT_FLOAT_EQ(fpc->m_MouseLook.YSensitivity, c.shown * 0.6f);
        // 5 first, then the stored value: both reach the listeners.
        ASSERT_FALSE(heard.empty());
        EXPECT_FLOAT_EQ(heard.front(), 5.0f);
        EXPECT_FLOAT_EQ(heard.back(), c.shown);
        EXPECT_FLOAT_EQ(playerAudio->volume, 0.25f);
        EXPECT_FLOAT_EQ(musicAudio->volume, 0.75f);
        EXPECT_FLOAT_EQ(ui->volumeSlider->value(), 0.25f);
        EXPECT_FLOAT_EQ(ui->musicVolumeSlider->value(), 0.75f);
        EXPECT_EQ(ui->throwPowerSlider->maxValue(), 2.3f);
        EXPECT_EQ(ui->staminaSlider->maxValue(), 1.0f);
        EXPECT_FALSE(ui->dropButton->object().activeSelf());
        EXPECT_FALSE(activationObject->activeSelf());
        EXPECT_EQ(fpc->m_LevelNumber, 6);
    }
}

TEST_F(MovementTest, LookTurnsByTheSensitivityPerFrameForSticksAndTwentyTimesLessForSwipes) {
    struct Case {
        int controlType;
        float yawPerFrame, pitchPerFrame;
    };
    // Sensitivity 10 gives 10 degrees of yaw and 6 of pitch a frame on a stick. A swipe gets a
    // twentieth of that, 0.5 and 0.3.
    for (Case c : {Case{1, 10.0f, 6.0f}, Case{0, 0.5f, 0.3f}}) {
        SCOPED_TRACE(c.controlType);
        preferences().setFloat("Sensitivity", 10.0f);
        load();
        run(2);
        CurrentControlType = c.controlType;
        InputManager& look = c.controlType == 0 ? engine.swipeInput() : engine.input();
        look.setAxis("Horizontal1", 1);
        look.setAxis("Vertical1", 1);
        // Five frames make 50 and 30 degrees for the stick, which keeps the pitch clear of its
        // stop at 90.
        run(5);
        EXPECT_NEAR(yawDegrees(), 5 * c.yawPerFrame, 1e-3f);
        EXPECT_NEAR(pitchUpDegrees(), 5 * c.pitchPerFrame, 1e-3f);
        look.setAxis("Horizontal1", 0);
        look.setAxis("Vertical1", 0);
        run(3);
        EXPECT_NEAR(yawDegrees(), 5 * c.yawPerFrame, 1e-3f) << "no drift without input";
    }
}

TEST_F(MovementTest, LookingUpStopsAtNinetyDegreesWhileTheYawKeepsTurning) {
    preferences().setFloat("Sensitivity", 10.0f);
    load();
    run(2);
    engine.input().setAxis("Vertical1", 1);
    engine.input().setAxis("Horizontal1", 0.5f);
    run(15);  // 90 degrees of pitch at 6 per frame
    EXPECT_NEAR(pitchUpDegrees(), 90.0f, 0.05f);
    const float yaw = yawDegrees();
    // Without a stop the pitch would now be at 150 degrees, while the yaw goes on by another 50.
    run(10);
    EXPECT_NEAR(pitchUpDegrees(), 90.0f, 0.05f);
    // 5 degrees a frame to the right, wrapping past 180.
    float turned = yawDegrees() - yaw;
    if (turned < 0) turned += 360;
    EXPECT_NEAR(turned, 50.0f, 1e-2f);
    // And straight back down to level.
    engine.input().setAxis("Vertical1", -1);
    engine.input().setAxis("Horizontal1", 0);
    // Fifteen frames at 6 degrees bring the view exactly level. Had the ten frames at the stop
    // been stored up, it would still point 60 degrees upward.
    run(15);
    EXPECT_NEAR(pitchUpDegrees(), 0.0f, 0.05f);
}

// The push is the mover's achieved velocity: a body met head-on stops the capsule dead and gets
// next to nothing, so the crate sits off the path and is shoved as the capsule slides past it.
TEST_F(MovementTest, BrushingPastAFreeBodyPushesItAndAKinematicOneStays) {
    Object *loose = nullptr, *fixed = nullptr;
    load("6", [&](Scene& s) {
        // The crate's near side is at x = 0.2, which overlaps the edge of the player's path but
        // leaves its middle free.
        loose = box(s, "Crate", Vec3(0.45f, 0.25f, 1.5f), Vec3(0.5f));
        loose->addComponent<RigidBody>()->mass = 0.5f;
        fixed = box(s, "Cart", Vec3(3, 0.25f, 1.5f), Vec3(0.5f));
        fixed->addComponent<RigidBody>()->isKinematic = true;
    });
    run(10);
    const Vec3 crateStart = loose->position(), cartStart = fixed->position();
    engine.input().setAxis("Vertical", 1);
    run(40);
    EXPECT_GT(loose->position().z, crateStart.z + 0.3f);
    // Released before the teleport, so the player stands still in front of the cart and does not
    // carry the walk over.
    engine.input().setAxis("Vertical", 0);
    teleport(Vec3(3, 0, 0));
    run(5);
    engine.input().setAxis("Vertical", 1);
    // In 0.8 s a free walk would cover about 3.4 m, well past the cart at z = 1.5.
    run(40);
    EXPECT_EQ(fixed->position(), cartStart);
    EXPECT_LT(player->position().z, cartStart.z) << "the cart stops the player";
}

TEST_F(MovementTest, TheCameraBobsWhileWalkingAndDipsBrieflyOnLanding) {
    load();
    run(20);
    // The camera's heights and sideways shifts below are measured against this position.
    const Vec3 rest = fpc->m_CameraRestPosition;
    run(10);  // the dip of the landing at level start is over
    ASSERT_EQ(camera->localPosition().y, rest.y) << "standing still: at rest height";
    engine.input().setAxis("Vertical", 1);
    float lowest = rest.y, highest = rest.y, left = 0, right = 0;
    for (int i = 0; i < 200; ++i) {
        run(1);
        const Vec3 p = camera->localPosition();
        lowest = std::min(lowest, p.y), highest = std::max(highest, p.y);
        left = std::min(left, p.x - rest.x), right = std::max(right, p.x - rest.x);
    }
    EXPECT_LT(lowest, rest.y - 0.02f);
    // The bob dips below the rest height and never rises above it, while sideways it swings both
    // ways.
    EXPECT_LE(highest, rest.y + 1e-5f);
    EXPECT_LT(left, -0.02f);
    EXPECT_GT(right, 0.02f);
    EXPECT_GE(lowest, rest.y - 0.2f) << "a bob, not a stumble";

    engine.input().setAxis("Vertical", 0);
    // Lets the bob of the walk die away, so the dip measured next comes from the landing alone.
    run(20);
    teleport(Vec3(player->position().x, 1.0f, player->position().z));
    run(2);
    runUntil([&] { return mover->isGrounded(); }, 100);
    float deepest = 0;
    const int dipFrames = runUntil(
        [&] {
            // The condition also does the measuring, keeping the deepest dip seen on the frames it
            // is asked about. It is met when the landing offset is zero and the camera is exactly
            // back at its rest height.
            deepest = std::max(deepest, rest.y - camera->localPosition().y);
            return fpc->m_JumpBob.Offset() == 0 && camera->localPosition().y == rest.y;
        },
        100);
    EXPECT_GT(deepest, 0.05f);
    // The dip takes one duration to go down and another to come back, hence twice the value.
    EXPECT_NEAR(dipFrames * kFrame, 2 * fpc->m_JumpBob.duration, 0.05f);
}

}  // namespace
}  // namespace hm::testing
