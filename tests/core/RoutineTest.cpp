/*
 * Checks a component's coroutines and scheduled calls against the engine's clock. startRoutine
 * runs a routine up to its first wait, and later frames resume it; stopping it, removing its
 * component or replacing the scene ends it. SetUp runs one frame, so the tests begin at game time
 * 0.01.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "tests/core/CoreFixture.h"

using namespace hm;
using test::CoreFixture;

namespace {

struct Worker : Component {
    std::vector<std::string> log;
    int ticks = 0;
    Routine waitThenMark(double seconds) {
        log.push_back("begin");
        co_await WaitSeconds{seconds};
        log.push_back("after wait");
    }
    Routine everyFrame() {
        for (;;) {
            ++ticks;
            co_await WaitFrame{};
        }
    }
    bool ready = false;
    Routine waitForReady() {
        std::string note = "ready seen";  // a capture that owns memory
        // The lambda owns a copy of note and lives in the routine's frame, so it stays valid for
        // every check until the wait ends.
        WaitUntil seen{[this, note] { return ready && !note.empty(); }};
        co_await seen;
        log.push_back(note);
    }
    void Ping() { log.push_back("ping"); }
    void Tick() { ++ticks; }
};

void registerWorker() {
    Registry::global().add<Worker>("Worker").operation("Ping", &Worker::Ping).operation("Tick", &Worker::Tick);
}

struct RoutineTest : ::testing::Test {
    CoreFixture f;
    Worker* w = nullptr;
    Object* o = nullptr;
    void SetUp() override {
        registerWorker();
        f.build = [&](Scene& s) {
            o = s.createObject("worker");
            w = o->addComponent<Worker>();
        };
        f.load();
        f.frame(0.01);
    }
};

}  // namespace

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCallThenWaitsScaledTime) {
    w->startRoutine(w->waitThenMark(0.1));
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin"}));
    // Nine frames pass 0.09 s of the 0.1 s wait; the tenth completes it.
    f.frames(9, 0.01);
    EXPECT_EQ(w->log.size(), 1u);
    f.frame(0.01);
    EXPECT_EQ(w->log.back(), "after wait");
}

TEST_F(RoutineTest, ScaledWaitsStandStillAtTimeScaleZero) {
    w->startRoutine(w->waitThenMark(0.05));
    f.engine.clock().setTimeScale(0);
    f.frames(100, 0.01);
    EXPECT_EQ(w->log.size(), 1u);
    f.engine.clock().setTimeScale(0.5f);
    // At half speed a frame of 0.01 adds 0.005: nine frames make 0.045, still short of 0.05, and
    // the tenth gets there.
    f.frames(9, 0.01);
    EXPECT_EQ(w->log.size(), 1u);
    f.frames(1, 0.01);
    EXPECT_EQ(w->log.back(), "after wait");
}

TEST_F(RoutineTest, OneFrameWaitsResumeOncePerFrameAndStopByHandle) {
    RoutineHandle h = w->startRoutine(w->everyFrame());
    EXPECT_EQ(w->ticks, 1);
    f.frames(3);
    // One tick inside startRoutine and one for each of the three frames.
    EXPECT_EQ(w->ticks, 4);
    EXPECT_TRUE(w->isRoutineRunning(h));
    w->stopRoutine(h);
    f.frames(3);
    EXPECT_EQ(w->ticks, 4);
    EXPECT_FALSE(w->isRoutineRunning(h));
}

TEST_F(RoutineTest, RoutinesAndCallsEndWithTheirComponent) {
    w->startRoutine(w->everyFrame());
    w->scheduleRepeatingCall("Tick", 0.0f, 0.01f);
    o->removeAfter(0);
    f.frame();
    int after = w->ticks;
    f.frames(5);
    // The loop and the repeating call both raise ticks, so an unchanged count shows that neither
    // still runs.
    EXPECT_EQ(w->ticks, after);
    EXPECT_EQ(f.engine.routineCount(), 0u);
}

TEST_F(RoutineTest, RoutinesEndWithTheSceneWithoutRunningAgain) {
    w->startRoutine(w->everyFrame());
    f.engine.loadScene("B");
    f.frame();
    // The build function runs again for B and points w at the new worker, so the old one's ticks
    // cannot be read through w here.
    EXPECT_EQ(f.engine.routineCount(), 0u);
}

TEST_F(RoutineTest, ScheduledCallsOnceAndRepeatingRunOnScaledTime) {
    EXPECT_TRUE(w->scheduleCall("Ping", 0.05f));
    EXPECT_FALSE(w->scheduleCall("NoSuchOperation", 0.05f));
    EXPECT_TRUE(w->scheduleRepeatingCall("Tick", 0.02f, 0.03f));
    f.frames(5, 0.01);  // game time 0.06: the setup frame ran 0.01 already
    EXPECT_EQ(w->log, (std::vector<std::string>{"ping"}));
    f.engine.clock().setTimeScale(0);
    int ticks = w->ticks;
    f.frames(50, 0.01);
    EXPECT_EQ(w->ticks, ticks);
    f.engine.clock().setTimeScale(1);
    // Due at 0.03, 0.06 (before the pause), 0.09, 0.12.
    f.frames(7, 0.01);
    // Two ticks came before the pause. Seven more frames reach 0.13, past 0.12 and short of 0.15.
    EXPECT_EQ(w->ticks, 4);
    EXPECT_EQ(w->log.size(), 1u);
    w->cancelScheduledCall("Tick");
    // Reaches 0.23, by which time three more ticks would have come, at 0.15, 0.18 and 0.21.
    f.frames(10, 0.01);
    EXPECT_EQ(w->ticks, 4);
}

TEST_F(RoutineTest, ConditionWaitsResumeOnceTheConditionHolds) {
    w->startRoutine(w->waitForReady());
    f.frames(3);
    EXPECT_TRUE(w->log.empty());
    w->ready = true;
    f.frame();
    EXPECT_EQ(w->log, (std::vector<std::string>{"ready seen"}));
    // Already true when awaited: no wait at all.
    w->log.clear();
    w->startRoutine(w->waitForReady());
    EXPECT_EQ(w->log, (std::vector<std::string>{"ready seen"}));
}
