/*
 * Drives an engine through CoreFixture and checks which component steps run, in what order and in
 * which frame. A test puts its scene into f.build, calls f.load and then f.frame with a chosen
 * delta; Recorder components append "tag:step" strings to the list behind g_events, and take hands
 * that list over and empties it. A comparison therefore covers just what happened since the last
 * take, so entries from the setup must be discarded first. The pose tests at the end build their
 * objects directly and run no frames.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Engine.h"
#include "tests/core/CoreFixture.h"

using namespace hm;
using test::CoreFixture;

namespace {

// Set only between SetUp and TearDown. The fixture's list is destroyed before its engine, since
// members go in reverse order, so a hook that runs during that teardown must find null here and
// not a dead list.
std::vector<std::string>* g_events = nullptr;

// Writes every step it receives into the shared event list.
struct Recorder : Component {
    std::string tag;
    void log(const std::string& what) {
        if (g_events) g_events->push_back(tag + ":" + what);
    }
    void onCreate() override { log("create"); }
    void onStart() override { log("start"); }
    void onUpdate() override { log("update"); }
    void onPhysicsStep() override { log("physics"); }
    void onLateUpdate() override { log("late"); }
    void onEnabled() override { log("enabled"); }
    void onDisabled() override { log("disabled"); }
    void onRemoved() override { log("removed"); }
};

struct LifecycleTest : ::testing::Test {
    CoreFixture f;
    std::vector<std::string> events;
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }
    Recorder* add(Object* o, const std::string& tag) {
        auto* r = o->addComponent<Recorder>();
        r->tag = tag;
        return r;
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
    // For tests about other steps: how many physics entries a frame has depends on time left over
    // from earlier frames. Empties the list just as take does.
    std::vector<std::string> takeWithoutPhysics() {
        std::vector<std::string> out;
        for (auto& e : take())
            if (e.find(":physics") == std::string::npos) out.push_back(e);
        return out;
    }
};

// Registers tag as a field so that a copied Recorder carries its template's tag, which is why the
// copy's entries read "copy:...".
void registerRecorder() { Registry::global().add<Recorder>("Recorder").field("tag", &Recorder::tag); }

}  // namespace

TEST_F(LifecycleTest, PhysicsStepsComeFirstAndAfterUpdateLastForZeroOneOrSeveralSteps) {
    f.build = [&](Scene& s) { add(s.createObject("o"), "a"); };
    f.load();
    EXPECT_EQ(take(), (std::vector<std::string>{"a:create", "a:enabled"}));

    struct Case {
        double dt;
        int steps;
    };
    // Fixed step 0.02 s: 0.01 gives none (then the leftover makes one next time), 0.02 one, 0.065 three.
    for (Case c : {Case{0.01, 0}, Case{0.01, 1}, Case{0.02, 1}, Case{0.065, 3}}) {
        // The leftover carries across the cases, so their order matters: 0.01 + 0.01 makes one
        // step of 0.02, and 0.065 makes three and leaves 0.005.
        f.frame(c.dt);
        std::vector<std::string> expected;
        if (f.engine.clock().frameCount() == 1) expected.push_back("a:start");
        for (int i = 0; i < c.steps; ++i) expected.push_back("a:physics");
        expected.push_back("a:update");
        expected.push_back("a:late");
        EXPECT_EQ(take(), expected) << "dt " << c.dt;
        EXPECT_EQ(f.engine.clock().physicsStepsThisFrame(), c.steps);
    }
}

TEST_F(LifecycleTest, NoPhysicsStepsWhilePaused) {
    f.build = [&](Scene& s) { add(s.createObject("o"), "a"); };
    f.load();
    f.engine.clock().setTimeScale(0);
    f.frames(5, 0.05);
    for (auto& e : events) EXPECT_NE(e, "a:physics");
    EXPECT_DOUBLE_EQ(f.engine.clock().gameTime(), 0.0);
}

TEST_F(LifecycleTest, ObjectsCopiedDuringAFrameStartBeforeTheirFirstFrame) {
    registerRecorder();  // copies are made through the registry
    Object templ("Template");
    templ.addComponent<Recorder>()->tag = "copy";

    struct Spawner : Component {
        Object* source = nullptr;
        bool done = false;
        void onUpdate() override {
            if (!done) engine().instantiate(*source);
            done = true;
        }
    };
    f.build = [&](Scene& s) { s.createObject("spawner")->addComponent<Spawner>()->source = &templ; };
    f.load();
    f.frame();
    // Created at once inside the copy, but no steps until started in the next frame.
    EXPECT_EQ(take(), (std::vector<std::string>{"copy:create", "copy:enabled"}));
    f.frame();
    EXPECT_EQ(takeWithoutPhysics(), (std::vector<std::string>{"copy:start", "copy:update", "copy:late"}));
}

TEST_F(LifecycleTest, HiddenObjectsAreCreatedWhenFirstShownAndStepOnlyWhileShown) {
    Object* hidden = nullptr;
    f.build = [&](Scene& s) {
        Object* parent = s.createObject("parent");
        hidden = s.createObject("child", parent);
        add(hidden, "c");
        // Hidden only after the recorder is attached, yet the first take is empty: attaching
        // during the build runs no hooks, and a component under a hidden parent gets none on load
        // either.
        parent->setActive(false);
    };
    f.load();
    f.frame();
    EXPECT_TRUE(take().empty());
    hidden->parent()->setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c:create", "c:enabled"}));
    f.frame(0.01);
    EXPECT_EQ(takeWithoutPhysics(), (std::vector<std::string>{"c:start", "c:update", "c:late"}));
    hidden->parent()->setActive(false);
    // activeSelf is the child's own flag, which hiding the parent leaves alone; activeInHierarchy
    // also takes the parents into account.
    EXPECT_FALSE(hidden->activeInHierarchy());
    EXPECT_TRUE(hidden->activeSelf());
    f.frame(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{"c:disabled"}));
}

TEST_F(LifecycleTest, RemovalAfterADelayHappensAtTheEndOfTheFrameItFallsDue) {
    Object* o = nullptr;
    f.build = [&](Scene& s) {
        o = s.createObject("doomed");
        add(o, "d");
    };
    f.load();
    f.frame(0.01);
    // Called at game time 0.01. Four more frames reach 0.05 and the object is still there; the
    // fifth reaches 0.06 and removes it.
    o->removeAfter(0.05f);
    take();
    f.frames(4, 0.01);  // due at game time 0.06
    EXPECT_FALSE(o->removed());
    take();
    f.frame(0.01);
    auto ev = take();
    // Guards the index below, since size() - 2 would wrap round on a shorter list.
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], "d:disabled");
    EXPECT_EQ(ev.back(), "d:removed");
    EXPECT_TRUE(o->removed());
    EXPECT_FALSE(o->activeInHierarchy());
    EXPECT_EQ(f.engine.scene()->find("doomed", true), nullptr);
    f.frame();
    EXPECT_TRUE(take().empty());
}

TEST_F(LifecycleTest, SceneReplaceHappensAtTheEndOfTheFrameAndKeptObjectsSurvive) {
    Object* kept = nullptr;
    f.build = [&](Scene& s) {
        // The build function runs for B as well. Without this condition it would create a second
        // kept object there and overwrite the pointer that is compared later.
        if (s.name() == "A") {
            kept = s.createObject("kept");
            add(kept, "k");
            f.engine.keepAcrossLoads(*kept);
        }
        add(s.createObject("local"), s.name());
    };
    f.load("A");
    f.frame();
    take();
    // Only asks for the change: true means accepted, and A stays active and runs one more whole
    // frame.
    EXPECT_TRUE(f.engine.loadScene("B"));
    EXPECT_EQ(f.engine.activeSceneName(), "A");  // not before the end of the frame
    f.frame();
    auto ev = take();
    // The frame ran in A, then A's own object went and B's arrived; the kept one saw nothing.
    std::vector<std::string> tail(ev.end() - 4, ev.end());
    // The old scene's object is taken down before the new one's is created. A k entry among these
    // four would mean that the move disabled or recreated the kept object.
    EXPECT_EQ(tail, (std::vector<std::string>{"A:disabled", "A:removed", "B:create", "B:enabled"}));
    EXPECT_EQ(f.engine.activeSceneName(), "B");
    EXPECT_EQ(f.engine.activeSceneIndex(), 1);
    ASSERT_NE(f.engine.scene()->find("kept"), nullptr);
    EXPECT_EQ(f.engine.scene()->find("kept"), kept);
    EXPECT_EQ(f.engine.scene()->find("local")->scene(), f.engine.scene());
    f.frame();
    ev = take();
    EXPECT_NE(std::find(ev.begin(), ev.end(), "k:update"), ev.end()) << ::testing::PrintToString(ev);
    EXPECT_EQ(std::find(ev.begin(), ev.end(), "k:start"), ev.end());  // started once only
}

// A step that shows or hides other objects: those after it in attach order follow the change in
// the same pass, those before it from the next pass on, and a shown one keeps its place.
TEST_F(LifecycleTest, ShowingAndHidingDuringAStepFollowsAttachOrder) {
    // Changes its targets inside its own onUpdate, once each time it is armed, so each case below
    // tests one change made in the middle of the walk.
    struct Toggler : Component {
        std::vector<Object*> targets;
        bool show = false;
        bool armed = false;
        void onUpdate() override {
            if (!armed) return;
            armed = false;
            for (Object* o : targets) o->setActive(show);
        }
    };
    struct Still : Component {};  // no steps of its own
    Object *a = nullptr, *b = nullptr, *c = nullptr;
    Toggler* toggler = nullptr;
    f.build = [&](Scene& s) {
        a = s.createObject("a");
        add(a, "a");
        toggler = s.createObject("toggler")->addComponent<Toggler>();
        b = s.createObject("b");
        add(b, "b");
        c = s.createObject("c");
        add(c, "c");
        for (int i = 0; i < 50; ++i) s.createObject("still")->addComponent<Still>();
    };
    f.load();
    f.frame(0.01);
    take();
    // Only the components with a per-frame step are walked for it.
    EXPECT_EQ(f.engine.updatingCount(), 4u);
    toggler->targets = {a, c};

    struct Case {
        bool show;
        std::vector<std::string> events;
    };
    // Hiding: a has already updated when the toggler runs, so a:update precedes a:disabled, while
    // c is hidden before its turn and gets no update; only b is left for the late pass. Showing:
    // a's place in the update pass has gone by, so it gets no update this frame, but c's is still
    // to come, and the late pass starts afresh with all three. The third case repeats the first to
    // show that a and c came back in their old places.
    const Case cases[] = {
        {false, {"a:update", "a:disabled", "c:disabled", "b:update", "b:late"}},
        {true, {"a:enabled", "c:enabled", "b:update", "c:update", "a:late", "b:late", "c:late"}},
        {false, {"a:update", "a:disabled", "c:disabled", "b:update", "b:late"}},
    };
    for (const Case& k : cases) {
        toggler->show = k.show;
        toggler->armed = true;
        f.frame(0.01);
        EXPECT_EQ(takeWithoutPhysics(), k.events) << (k.show ? "showing" : "hiding");
    }
    // Shown again between frames, a steps before b as it did at first, and b's removal takes it
    // out of every step.
    a->setActive(true);
    // A delay of 0 still means the end of the next frame, so b updates and late-updates once more
    // before it goes. c is still hidden from the third case.
    b->removeAfter(0);
    f.frame(0.01);
    EXPECT_EQ(takeWithoutPhysics(), (std::vector<std::string>{"a:enabled", "a:update", "b:update", "a:late",
                                                              "b:late", "b:disabled", "b:removed"}));
    // The five frames of 0.01 so far leave 0.01 over; 0.02 more makes 0.03, which holds one step
    // of 0.02.
    f.frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"a:physics", "a:update", "a:late"}));
}

// A component may leave the per-frame walk while it has nothing to do; woken, or shown again, it
// steps in its old place by attach order, and its other steps never stopped.
TEST_F(LifecycleTest, AResterSkipsItsFrameStepsUntilWokenOrShownAndKeepsItsPlace) {
    Recorder *a = nullptr, *b = nullptr, *c = nullptr;
    f.build = [&](Scene& s) {
        a = add(s.createObject("a"), "a");
        b = add(s.createObject("b"), "b");
        c = add(s.createObject("c"), "c");
    };
    f.load();
    f.frame(0.01);
    take();
    auto updates = [&] {
        std::vector<std::string> out;
        for (auto& e : take())
            if (e.find(":update") != std::string::npos) out.push_back(e);
        return out;
    };
    f.engine.restUpdate(*b);
    f.frame(0.01);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:update", "c:update"}));
    f.frame(0.01);
    take();
    f.engine.wakeUpdate(*b);
    f.frame(0.01);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:update", "b:update", "c:update"}));
    // This time nothing wakes b by call: hiding and showing it is enough to end the rest.
    f.engine.restUpdate(*b);
    f.frame(0.01);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:update", "c:update"}));
    b->object().setActive(false);
    b->object().setActive(true);
    f.frame(0.01);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:update", "b:update", "c:update"}));
    // Hidden while resting, it is not woken by a call until it is shown.
    f.engine.restUpdate(*b);
    b->object().setActive(false);
    // No effect yet: b is hidden, so the next frame must still leave it out, and showing it then
    // brings it back without another wake.
    f.engine.wakeUpdate(*b);
    f.frame(0.01);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:update", "c:update"}));
    b->object().setActive(true);
    f.frame(0.01);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:update", "b:update", "c:update"}));
}

TEST_F(LifecycleTest, AnUnknownSceneIsRefusedWithOneLogLineAndTheCurrentSceneStays) {
    f.build = [&](Scene& s) { s.createObject("x"); };
    f.load("A");
    clearLoggedLines();
    EXPECT_FALSE(f.engine.loadScene("Nowhere"));
    // An index outside the list is treated like an unknown name. Both are refused in the call
    // itself, so the frame that follows has no change to make.
    EXPECT_FALSE(f.engine.loadScene(7));
    f.frame();
    EXPECT_EQ(f.engine.activeSceneName(), "A");
    EXPECT_EQ(loggedLines().size(), 2u);
}

TEST_F(LifecycleTest, ABrokenSceneIsRefusedAndTheCurrentSceneStays) {
    f.build = [&](Scene& s) { s.createObject("x"); };
    f.load("A");
    // Swapped in after A has loaded, so only the load of B meets the failing factory.
    f.engine.setSceneFactory([](const std::string&, Scene&, std::string& error) {
        error = "broken.toml:3: unknown component type \"Nope\"";
        return false;
    });
    f.engine.loadScene("B");
    f.frame();
    EXPECT_EQ(f.engine.activeSceneName(), "A");
    EXPECT_NE(f.engine.lastLoadError().find("broken.toml:3"), std::string::npos);
}

TEST(TransformTest, ReparentingKeepsTheWorldPose) {
    Object root("root");
    Object* a = root.createChild("a");
    a->setLocalPosition({1, 2, 3});
    a->setLocalEulerDegrees({0, 90, 0});
    Object* b = root.createChild("b");
    b->setLocalPosition({-4, 0, 1});
    b->setLocalEulerDegrees({10, -30, 0});
    Vec3 before = b->position();
    Vec3 forwardBefore = b->forward();
    b->setParent(a);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(a->childCount(), 1u);
    EXPECT_NEAR(glm::distance(b->position(), before), 0, 1e-5);
    EXPECT_NEAR(glm::distance(b->forward(), forwardBefore), 0, 1e-5);
    // A 90 degree yaw turns forward (+Z) into +X.
    EXPECT_NEAR(glm::distance(a->forward(), Vec3(1, 0, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(a->right(), Vec3(0, 0, -1)), 0, 1e-5);
    // The local point one ahead turns to (1, 0, 0), and a's position (1, 2, 3) is added: (2, 2,
    // 3).
    EXPECT_NEAR(glm::distance(a->transformPoint({0, 0, 1}), Vec3(2, 2, 3)), 0, 1e-5);
}

TEST(TransformTest, EulerRoundTrip) {
    for (Vec3 e : {Vec3(0, 0, 0), Vec3(30, 45, 0), Vec3(-80, 170, 0), Vec3(10, -120, 20)}) {
        Vec3 back = eulerDegreesFromQuat(quatFromEulerDegrees(e));
        // Different angle triples can describe the same rotation, so the check is where forward
        // ends up; only x is compared as a number.
        EXPECT_NEAR(glm::distance(quatFromEulerDegrees(back) * kForward, quatFromEulerDegrees(e) * kForward), 0,
                    1e-4);
        EXPECT_NEAR(back.x, e.x, 1e-3);
    }
}

namespace {

TEST(ObjectPose, SettingThePoseItHasLeavesItsVersionAlone) {
    Engine engine;
    Scene scene("poses", 0);
    Object* parent = scene.createObject("Parent");
    Object* child = scene.createObject("Child", parent);
    parent->setLocalPosition({1, 2, 3});
    parent->setLocalEulerDegrees({0, 30, 0});
    child->setLocalPosition({0, 0, 2});
    const uint64_t before = child->poseVersion();
    struct Step {
        const char* what;
        std::function<void()> apply;
        bool moves;
    };
    // The steps build on one another: the first four repeat what is already set, and the last
    // three really change something. The last one moves only the parent, so a child's version must
    // also cover its ancestors' poses.
    const Step steps[] = {
        {"same local position", [&] { child->setLocalPosition({0, 0, 2}); }, false},
        {"the parent set where it stands", [&] { parent->setPosition(parent->position()); }, false},
        {"same scale", [&] { child->setLocalScale(child->localScale()); }, false},
        {"same rotation", [&] { child->setLocalRotation(child->localRotation()); }, false},
        {"a new position", [&] { child->setLocalPosition({0, 0, 2.5f}); }, true},
        {"a new rotation", [&] { child->setLocalEulerDegrees({0, 90, 0}); }, true},
        {"the parent moving", [&] { parent->setLocalPosition({1, 2, 4}); }, true},
    };
    uint64_t last = before;
    for (const Step& s : steps) {
        s.apply();
        EXPECT_EQ(child->poseVersion() != last, s.moves) << s.what;
        last = child->poseVersion();
    }
}

}  // namespace
