/*
 * Drives on-screen sticks and a swipe area with simulated pointer events and checks the axes that
 * game code would read. Each test builds its own scene, presses and drags in screen pixels (y
 * down), and compares with axes where up is positive. The sticks feed the engine's main input,
 * where a value lasts while the finger holds; the swipe area feeds a separate swipe input, where a
 * movement counts for one frame. Stick axes can be read straight after a pointer event, while
 * swipe deltas come from what a probe component recorded in each frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/widgets/TouchControls.h"
#include "tests/widgets/WidgetFixture.h"

namespace hm {
namespace {

using test::place;
using test::UiScene;

// Records, every frame, the axes game code would read in its per-frame step.
struct AxisProbe : Component {
    std::vector<Vec2> swipe, look;
    void onUpdate() override {
        // Both inputs are read under the same axis names, so a swipe that leaked into the main
        // input would show up in the look list.
        InputManager& s = engine().swipeInput();
        InputManager& main = engine().input();
        swipe.push_back(Vec2(s.axis("Horizontal1"), s.axis("Vertical1")));
        look.push_back(Vec2(main.axis("Horizontal1"), main.axis("Vertical1")));
    }
};

// The level's controls: a move stick lower left, a look stick lower right, a swipe area over
// the right half behind the look stick.
struct ControlsScene : UiScene {
    Joystick *move = nullptr, *look = nullptr;
    Widget* knob = nullptr;
    SwipeArea* swipe = nullptr;
    AxisProbe* probe = nullptr;
    ControlsScene() {
        // The lambda runs inside load(), so the widget pointers stay null until then. It captures
        // this, so the fixture must stay at one address.
        build = [this](Scene& s, Object& canvas) {
            probe = s.createObject("Probe")->addComponent<AxisProbe>();
            swipe = place<SwipeArea>(canvas, "Swipe", Vec2(0), Vec2(0));
            swipe->anchorMin = Vec2(0.5f, 0);
            swipe->anchorMax = Vec2(1, 1);
            // Base 100..400 across and up: its centre is pixel (250, 830).
            move = place<Joystick>(canvas, "Move", Vec2(100, 100), Vec2(300, 300));
            move->anchorMin = move->anchorMax = move->pivot = Vec2(0);
            // Anchored at the stick's centre, so (0, 0) is the rest position and the knob's
            // position is its offset in canvas units.
            knob = place<Widget>(move->object(), "Knob", Vec2(0), Vec2(100, 100));
            move->knob = knob;
            // Centre at pixel (1670, 830), travel 100.
            look = place<Joystick>(canvas, "Look", Vec2(-100, 100), Vec2(300, 300));
            look->anchorMin = look->anchorMax = look->pivot = Vec2(1, 0);
            look->radius = 100;
            // The same names as the probe reads on the swipe input. The move stick keeps its
            // default names, which moveAxes() reads.
            look->horizontalAxis = "Horizontal1";
            look->verticalAxis = "Vertical1";
        };
        load();
    }
    Vec2 moveAxes() { return Vec2(engine.input().axis("Horizontal"), engine.input().axis("Vertical")); }
};

void expectNear(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
}

TEST(JoystickTest, OffsetOverRadiusGivesAxesInsideTheUnitCircleForMouseAndTouch) {
    const float d = std::sqrt(0.5f);
    struct Step {
        Vec2 offset;  // pixels from the base's centre, screen y down
        Vec2 axes;
    };
    // Travel is 150, half the base. (30, 40) gives 30 / 150 = 0.2 and, with y flipped, -40 / 150 =
    // -4/15. (300, -300) is longer than the travel, so it is scaled back to length 1, about 0.707
    // on both axes.
    Step steps[] = {
        {{0, 0}, {0, 0}},      {{150, 0}, {1, 0}},  {{400, 0}, {1, 0}},    {{-75, 0}, {-0.5f, 0}},
        {{0, -75}, {0, 0.5f}}, {{0, 150}, {0, -1}}, {{300, -300}, {d, d}}, {{30, 40}, {0.2f, -4.0f / 15}},
    };
    for (int pointer : {0, 6}) {
        ControlsScene ui;
        const Vec2 centre(250, 830);
        ui.input.pointerDown(pointer, centre.x, centre.y);
        for (auto& s : steps) {
            Vec2 at = centre + s.offset;
            ui.input.pointerMove(pointer, at.x, at.y);
            std::string what = "pointer " + std::to_string(pointer) + " at offset (" +
                               std::to_string(s.offset.x) + ", " + std::to_string(s.offset.y) + ")";
            expectNear(ui.moveAxes(), s.axes, what);
            expectNear(ui.knob->position, s.axes * 150.0f, what + ", knob");
        }
        ui.input.pointerMove(pointer, centre.x + 150, centre.y);
        EXPECT_EQ(ui.engine.input().axis("Horizontal"), 1.0f) << "full deflection is exactly 1";
        ui.frame();
        EXPECT_EQ(ui.engine.input().axis("Horizontal"), 1.0f) << "held between frames";
        ui.input.pointerUp(pointer, centre.x + 150, centre.y);
        expectNear(ui.moveAxes(), {0, 0}, "released");
        EXPECT_FALSE(ui.move->held());
    }
}

TEST(JoystickTest, SameDeflectionInASmallerWindow) {
    ControlsScene ui;
    ui.input.setScreenSize(1280, 720);  // two thirds: centre (166.7, 553.3), travel 100 px
    // 500 / 3 and 1660 / 3 are 250 and 830 times two thirds. The first drag, (100, -50) over 100,
    // is (1, 0.5) with length 1.118, so clamping gives about (0.894, 0.447).
    ui.input.pointerDown(1, 500.0f / 3, 1660.0f / 3);
    ui.input.pointerMove(1, 500.0f / 3 + 100, 1660.0f / 3 - 50);
    expectNear(ui.moveAxes(), {1 / std::sqrt(1.25f), 0.5f / std::sqrt(1.25f)}, "clamped diagonal");
    ui.input.pointerMove(1, 500.0f / 3 + 50, 1660.0f / 3);
    expectNear(ui.moveAxes(), {0.5f, 0}, "half way");
}

TEST(JoystickTest, HidingTheStickMidDragStopsThePlayer) {
    ControlsScene ui;
    ui.input.pointerDown(2, 250, 830);
    ui.input.pointerMove(2, 250, 600);
    ASSERT_EQ(ui.moveAxes().y, 1.0f);
    ui.move->object().setActive(false);
    expectNear(ui.moveAxes(), {0, 0}, "hidden");
    ui.move->object().setActive(true);
    // Pointer 2 was never lifted, but hiding the stick dropped its hold, so this move to the
    // base's right edge is ignored.
    ui.input.pointerMove(2, 400, 830);
    expectNear(ui.moveAxes(), {0, 0}, "the old finger no longer steers it");
}

TEST(SwipeAreaTest, MovementInAFrameIsThatFramesDeltaOnTheSwipeInputOnly) {
    for (int pointer : {0, 9}) {
        ControlsScene ui;
        // From x 1200 to 1230 is +30; from y 300 to 290 is 10 pixels up, so +10, although the
        // middle event went down first.
        ui.input.pointerDown(pointer, 1200, 300);
        ui.input.pointerMove(pointer, 1220, 310);
        ui.input.pointerMove(pointer, 1230, 290);  // two events in one frame add up
        ui.frame();
        ui.frame();
        ui.input.pointerMove(pointer, 1225, 290);
        ui.input.pointerUp(pointer, 1220, 300);  // the last stretch counts too
        ui.frame();
        ui.input.pointerMove(pointer, 1300, 300);  // up: no longer swiping
        ui.frame();
        std::string what = "pointer " + std::to_string(pointer);
        // The probe adds one entry per frame, so entries 0 to 3 line up with the four frame()
        // calls above.
        ASSERT_EQ(ui.probe->swipe.size(), 4u);
        expectNear(ui.probe->swipe[0], {30, 10}, what + ", first frame (right and up positive)");
        expectNear(ui.probe->swipe[1], {0, 0}, what + ", next frame");
        expectNear(ui.probe->swipe[2], {-10, -10}, what + ", the frame of the release");
        expectNear(ui.probe->swipe[3], {0, 0}, what + ", after the release");
        for (Vec2 v : ui.probe->look) expectNear(v, {0, 0}, what + ": the main input is untouched");
    }
}

TEST(SwipeAreaTest, APressThatStartedElsewhereDoesNotSwipe) {
    ControlsScene ui;
    ui.input.pointerDown(0, 200, 300);  // left half: no widget there
    ui.input.pointerMove(0, 1200, 300);
    // Both ends of this move lie inside the area, so only the place of the press can keep it from
    // counting.
    ui.input.pointerMove(0, 1300, 300);
    ui.frame();
    expectNear(ui.probe->swipe[0], {0, 0}, "dragged in from outside");
}

TEST(TouchControlsTest, OneFingerMovesWhileAnotherLooks) {
    ControlsScene ui;
    ui.input.pointerDown(1, 250, 830);   // move stick
    ui.input.pointerDown(2, 1200, 300);  // swipe area
    // Two widgets lie under this point. The stick must win it, or the swipe deltas below would
    // include this finger's 50 pixel move.
    ui.input.pointerDown(3, 1670, 830);  // look stick, over the swipe area
    ui.input.pointerMove(1, 250, 680);
    ui.input.pointerMove(2, 1240, 300);
    ui.input.pointerMove(3, 1620, 830);
    ui.frame();
    // Lifting one finger must not disturb the other two: the swipe reports just its new 10 right
    // and 20 down, and the look stick, without a new event, stays at -50 / 100 = -0.5.
    ui.input.pointerUp(1, 250, 680);
    ui.input.pointerMove(2, 1250, 320);
    ui.frame();
    EXPECT_TRUE(ui.swipe->held());
    EXPECT_TRUE(ui.look->held());
    expectNear(ui.moveAxes(), {0, 0}, "move finger lifted");
    expectNear(ui.probe->swipe[0], {40, 0}, "swipe, first frame");
    expectNear(ui.probe->swipe[1], {10, -20}, "swipe, second frame");
    expectNear(ui.probe->look[0], {-0.5f, 0}, "look stick, first frame");
    expectNear(ui.probe->look[1], {-0.5f, 0}, "look stick, still held");
    ui.input.pointerUp(3, 1620, 830);
    expectNear(Vec2(ui.engine.input().axis("Horizontal1"), ui.engine.input().axis("Vertical1")), {0, 0},
               "look stick let go");
}

}  // namespace
}  // namespace hm
