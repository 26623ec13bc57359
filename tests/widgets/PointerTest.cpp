/*
 * Sends simulated pointer moves, presses and releases into a loaded UI scene and checks which
 * widget they reach and how it reacts. Each scene's build function places the widgets and stores
 * raw pointers to them, so loading has to come before those pointers are used. The first tests pin
 * hit testing to visibility, sibling order and canvas order, and to the walk used for drawing. The
 * rest follow a pointer id from press to release on buttons, a slider and a toggle, with listeners
 * recording events so that their order and number are checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgets/Button.h"
#include "platform/widgets/DrawOrder.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Toggle.h"
#include "tests/widgets/WidgetFixture.h"

namespace hm {
namespace {

using test::fill;
using test::place;
using test::UiScene;

// Canvas units equal pixels at 1920x1080; this turns a canvas offset from the centre into a pixel.
Vec2 pixelAt(Vec2 fromCentre) {
    // Canvas offsets have y up and screen pixels have y down, hence the minus: (0, 300) becomes
    // pixel (960, 240), above the centre.
    return Vec2(960 + fromCentre.x, 540 - fromCentre.y);
}

// Turns a miss into a word, so hits compare as strings and a failure prints names instead of
// addresses. Widgets in one scene need distinct names for this to tell them apart.
std::string nameOf(Widget* w) {
    return w ? w->object().name() : "nothing";
}

TEST(HitTestTest, PicksTheTopmostShownRaycastTarget) {
    UiScene ui;
    Object *hidden = nullptr, *late = nullptr;
    Image* inner = nullptr;
    Canvas* lateCanvas = nullptr;
    ui.build = [&](Scene& s, Object& canvas) {
        fill<Image>(canvas, "Back");
        Image* panel = place<Image>(canvas, "Panel", Vec2(0), Vec2(400, 400));  // 760..1160 across
        inner = place<Image>(panel->object(), "Inner", Vec2(0), Vec2(100, 100));
        place<Image>(canvas, "Top", Vec2(150, 0), Vec2(200, 200));  // 1010..1210 across, over the panel
        place<Image>(canvas, "Ghost", Vec2(0), Vec2(1000, 1000))->raycastTarget = false;
        // As the last full-size child it would cover everything else on this canvas, so the checks
        // below depend on it staying inactive until it is switched on.
        hidden = &fill<Image>(canvas, "Curtain")->object();
        hidden->setActive(false);
        // A second canvas later in the scene, but sorted under the first.
        late = s.createObject("Overlay");
        lateCanvas = late->addComponent<Canvas>();
        lateCanvas->sortOrder = -1;
        fill<Image>(*late, "Fog");
    };
    ASSERT_TRUE(ui.load());
    auto hit = [&](Vec2 offset) { return nameOf(ui.input.hitTest(pixelAt(offset).x, pixelAt(offset).y)); };

    EXPECT_EQ(hit({0, 0}), "Inner") << "a child over its parent, a non-target passed through";
    EXPECT_EQ(hit({100, 0}), "Top") << "a later sibling over an earlier one";
    // Pixel 800 is inside the panel (760..1160) but left of both Inner (910..1010) and Top
    // (1010..1210).
    EXPECT_EQ(hit({-160, 0}), "Panel");
    EXPECT_EQ(hit({-800, 400}), "Back");
    // Disables just the widget component, while its object stays active; the next step deactivates
    // a whole object to check the other way of hiding.
    inner->setEnabled(false);
    EXPECT_EQ(hit({0, 0}), "Panel") << "a disabled widget is not hit";
    inner->object().parent()->setActive(false);
    EXPECT_EQ(hit({0, 0}), "Back") << "a hidden parent hides its children";

    hidden->setActive(true);
    EXPECT_EQ(hit({0, 0}), "Curtain");
    // The parent is the first canvas's own object, so this takes Curtain and all its siblings out
    // of the hit test at once.
    hidden->parent()->setActive(false);
    EXPECT_EQ(hit({0, 0}), "Fog") << "the first canvas hidden, the one under it shows";
    hidden->parent()->setActive(true);
    lateCanvas->sortOrder = 1;
    EXPECT_EQ(hit({0, 0}), "Fog") << "a higher sort order is on top";
    late->setActive(false);
    EXPECT_EQ(hit({0, 0}), "Curtain");
}

// Neither canvas sets a sort order, so the tie is broken by position in the scene and the later
// one wins at a pixel that both cover.
TEST(HitTestTest, CanvasesWithEqualSortOrderStackInSceneOrder) {
    UiScene ui;
    ui.build = [&](Scene& s, Object& canvas) {
        fill<Image>(canvas, "First");
        Object* second = s.createObject("Second canvas");
        second->addComponent<Canvas>();
        fill<Image>(*second, "Second");
    };
    ASSERT_TRUE(ui.load());
    EXPECT_EQ(nameOf(ui.input.hitTest(10, 10)), "Second");
}

// The renderer draws back to front with forEachWidgetInDrawOrder; a pointer must hit what is
// drawn last under it, or the player presses what they cannot see.
TEST(HitTestTest, HitsWhatIsDrawnLastUnderThePointer) {
    UiScene ui;
    ui.build = [&](Scene& s, Object& canvas) {
        fill<Image>(canvas, "Back");
        Image* panel = place<Image>(canvas, "Panel", Vec2(-100, 50), Vec2(600, 500));
        Object* group = panel->object().createChild("Group");  // no widget: passes the panel through
        Image* corner = place<Image>(*group, "Corner", Vec2(0), Vec2(200, 200));
        // Pins the image to the panel's upper right corner, through the group. At 1920x1080 the
        // panel spans 560..1160 by 240..740, so Corner covers 960..1160 by 240..440 and Badge, on
        // the higher canvas, overlaps its right edge from 1110 on.
        corner->anchorMin = corner->anchorMax = corner->pivot = Vec2(1, 1);
        place<Button>(panel->object(), "Ok", Vec2(0, -150), Vec2(300, 100));
        place<TextLabel>(canvas, "Title", Vec2(0, 300), Vec2(800, 100));  // drawn, not a target
        place<Image>(canvas, "Hidden", Vec2(0), Vec2(900, 900))->object().setActive(false);
        Object* overlay = s.createObject("Overlay");
        overlay->addComponent<Canvas>()->sortOrder = 2;
        place<Image>(*overlay, "Badge", Vec2(300, 200), Vec2(300, 300));
        Object* under = s.createObject("Under");
        under->addComponent<Canvas>()->sortOrder = -1;
        fill<Image>(*under, "Floor");
    };
    ASSERT_TRUE(ui.load());
    for (Vec2 screen : {Vec2(1920, 1080), Vec2(1080, 1920), Vec2(1280, 720)}) {
        // The input side must use the same size as the draw walk below, or the two would lay the
        // canvases out differently and the comparison would mean nothing.
        ui.input.setScreenSize(screen.x, screen.y);
        struct Drawn {
            Widget* widget;
            Rect rect;
        };
        std::vector<Drawn> drawn;
        std::vector<Canvas*> canvases;
        // Canvases come out lowest sort order first, so walking them in turn fills one
        // back-to-front list for the whole scene.
        sortedCanvases(*ui.engine.scene(), canvases);
        for (Canvas* c : canvases)
            forEachWidgetInDrawOrder(*c, screen.x, screen.y, [&](Widget& w, const Rect& r) {
                drawn.push_back({&w, r});
                // The walk's rectangle has to agree with the one the widget works out for itself,
                // since both describe the same place on screen.
                EXPECT_NEAR(r.x, w.rectOnScreen(screen.x, screen.y).x, 1e-3f) << nameOf(&w);
                EXPECT_NEAR(r.y, w.rectOnScreen(screen.x, screen.y).y, 1e-3f) << nameOf(&w);
            });
        std::vector<std::string> names;
        for (auto& d : drawn) names.push_back(nameOf(d.widget));
        // Floor leads because its canvas sorts at -1, though it was created last. Title is listed
        // because it is drawn, even though it takes no hits, and the inactive Hidden is absent.
        EXPECT_EQ(names,
                  (std::vector<std::string>{"Floor", "Back", "Panel", "Corner", "Ok", "Title", "Badge"}));
        // Samples a grid instead of every pixel: at 1920x1080 that is 47 columns by 30 rows, 1410
        // points.
        for (float y = 5; y < screen.y; y += 37)
            for (float x = 5; x < screen.x; x += 41) {
                Widget* expected = nullptr;
                // Runs to the end without a break, so the last match, the one drawn on top, is
                // kept.
                for (auto& d : drawn)
                    if (d.widget->raycastTarget && d.rect.contains(Vec2(x, y))) expected = d.widget;
                // An assertion rather than an expectation, so the first wrong point ends the test
                // instead of flooding the output with its neighbours.
                ASSERT_EQ(nameOf(ui.input.hitTest(x, y)), nameOf(expected)) << x << ", " << y;
            }
    }
}

// A loaded scene with one button over a backdrop, and a log of the button's events in the order
// they fire. The build function and the listeners capture this object's address, so it must stay
// where it was constructed.
struct ButtonScene : UiScene {
    Button* button = nullptr;
    std::vector<std::string> heard;
    ButtonScene() {
        build = [this](Scene&, Object& canvas) {
            fill<Image>(canvas, "Back");
            button = place<Button>(canvas, "Ok", Vec2(0), Vec2(300, 100));
            // The icon is a raycast target without a pointer handler: presses on it go to the button.
            place<Image>(button->object(), "Icon", Vec2(-100, 0), Vec2(60, 60));
            fill<TextLabel>(button->object(), "Caption")->text = "OK";
        };
        load();
        // Listeners can be attached only now, because loading is what creates the button. They
        // belong to this first button and are not added again by a later load.
        button->clicked.addListener([this] { heard.push_back("click"); });
        button->pressed.addListener([this] { heard.push_back("press"); });
        button->released.addListener([this] { heard.push_back("release"); });
    }
};

// A click needs both the press and the release over the button. A press that started on it is
// still matched by a release event when the pointer lets go elsewhere, while a release without
// such a press is silent.
TEST(ButtonPointerTest, ClickOnReleaseOverTheButtonOnly) {
    struct Case {
        const char* name;
        int pointer;
        Vec2 down, up;
        std::vector<std::string> heard;
    };
    Case cases[] = {
        {"mouse pressed and released on it", 0, {0, 0}, {20, 10}, {"press", "release", "click"}},
        {"touch on the icon", 4, {-100, 0}, {-100, 0}, {"press", "release", "click"}},
        {"dragged off before the release", 2, {0, 0}, {0, 300}, {"press", "release"}},
        {"pressed elsewhere, released on it", 0, {0, 300}, {0, 0}, {}},
    };
    for (auto& c : cases) {
        // A fresh scene per case keeps events and held pointers from carrying over into the next
        // one.
        ButtonScene ui;
        Vec2 down = pixelAt(c.down), up = pixelAt(c.up);
        bool onWidget = ui.input.pointerDown(c.pointer, down.x, down.y);
        EXPECT_TRUE(onWidget) << c.name << ": the backdrop is a widget too";
        ui.input.pointerMove(c.pointer, up.x, up.y);
        ui.input.pointerUp(c.pointer, up.x, up.y);
        EXPECT_EQ(ui.heard, c.heard) << c.name;
        EXPECT_FALSE(ui.button->held()) << c.name;
    }
}

TEST(ButtonPointerTest, VisualStateFollowsHoverPressAndInteractable) {
    ButtonScene ui;
    Vec2 on = pixelAt({0, 0}), off = pixelAt({0, 300});
    EXPECT_EQ(ui.button->visualState(), VisualState::Normal);
    ui.input.pointerMove(0, on.x, on.y);
    EXPECT_EQ(ui.button->visualState(), VisualState::Highlighted) << "mouse over it";
    ui.input.pointerDown(0, on.x, on.y);
    EXPECT_EQ(ui.button->visualState(), VisualState::Pressed);
    ui.input.pointerMove(0, off.x, off.y);
    EXPECT_EQ(ui.button->visualState(), VisualState::Normal) << "held but the pointer went away";
    ui.input.pointerMove(0, on.x, on.y);
    EXPECT_EQ(ui.button->visualState(), VisualState::Pressed) << "back over it";
    ui.input.pointerUp(0, on.x, on.y);
    EXPECT_EQ(ui.button->visualState(), VisualState::Highlighted) << "the mouse stays over it";
    // The mouse is still over the button here, so this also shows that Disabled wins over
    // Highlighted.
    ui.button->interactable = false;
    EXPECT_EQ(ui.button->visualState(), VisualState::Disabled);
    ui.input.pointerDown(0, on.x, on.y);
    ui.input.pointerUp(0, on.x, on.y);
    // Still just the three events of the first click: the press and release on the disabled button
    // added none.
    EXPECT_EQ(ui.heard, (std::vector<std::string>{"press", "release", "click"}));

    // A touch highlights only while it is down.
    ui.button->interactable = true;
    // The mouse has to leave first, or its own hover would keep the button highlighted after the
    // touch ends.
    ui.input.pointerMove(0, off.x, off.y);
    ui.input.pointerDown(7, on.x, on.y);
    ui.input.pointerUp(7, on.x, on.y);
    EXPECT_EQ(ui.button->visualState(), VisualState::Normal);
}

// A held button that disappears must get its release at once and give up the pointer, whether it
// was hidden or its scene was replaced.
TEST(ButtonPointerTest, HidingOrLeavingTheSceneLetsAHeldButtonGo) {
    for (bool leaveScene : {false, true}) {
        ButtonScene ui;
        Vec2 on = pixelAt({0, 0});
        ui.input.pointerDown(3, on.x, on.y);
        ASSERT_TRUE(ui.button->held());
        if (leaveScene)
            ASSERT_TRUE(ui.load("Other"));
        else
            ui.button->object().setActive(false);
        // The finger is still down as far as the player knows, so its later move and release
        // arrive anyway. They must add neither a second release nor a click.
        ui.input.pointerMove(3, on.x + 5, on.y);
        ui.input.pointerUp(3, on.x, on.y);
        EXPECT_EQ(ui.heard, (std::vector<std::string>{"press", "release"}))
            << (leaveScene ? "scene" : "hidden");
        EXPECT_EQ(ui.input.capturedBy(3), nullptr);
    }
}

// The value is the pointer's share of the slider's width, scaled to the range: x = 860 is 100 of
// 400 pixels in, a quarter of 0..10, so 2.5. Positions beyond either end are clamped.
TEST(SliderPointerTest, DragSetsTheValueFromTheHorizontalPosition) {
    UiScene ui;
    Slider* slider = nullptr;
    ui.build = [&](Scene&, Object& canvas) {
        slider = place<Slider>(canvas, "Sensitivity", Vec2(0), Vec2(400, 40));  // 760..1160 across
        slider->setMinValue(0);
        slider->setMaxValue(10);
    };
    ASSERT_TRUE(ui.load());
    std::vector<float> heard;
    slider->valueChanged.addListener([&](float v) { heard.push_back(v); });
    ui.input.pointerDown(1, 860, 540);
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    EXPECT_EQ(slider->visualState(), VisualState::Pressed);
    ui.input.pointerMove(1, 1060, 900);  // off the slider vertically: still its drag
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    ui.input.pointerMove(1, 1900, 540);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    // The release position counts as well: with no move before it, x = 100 lies left of the slider
    // and brings the value to 0.
    ui.input.pointerUp(1, 100, 540);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_EQ(heard, (std::vector<float>{2.5f, 7.5f, 10, 0}));

    // A press at 1060 would give 7.5 if the slider still reacted.
    slider->interactable = false;
    ui.input.pointerDown(1, 1060, 540);
    EXPECT_FLOAT_EQ(slider->value(), 0);
}

TEST(TogglePointerTest, PressAndReleaseOverItFlipsIt) {
    UiScene ui;
    Toggle* toggle = nullptr;
    ui.build = [&](Scene&, Object& canvas) {
        toggle = place<Toggle>(canvas, "Music", Vec2(0), Vec2(80, 80));
    };
    ASSERT_TRUE(ui.load());
    std::vector<bool> heard;
    toggle->valueChanged.addListener([&](bool on) { heard.push_back(on); });
    ui.input.pointerDown(0, 960, 540);
    EXPECT_TRUE(heard.empty()) << "the press alone changes nothing";
    ui.input.pointerUp(0, 960, 540);
    ui.input.pointerDown(2, 960, 540);
    ui.input.pointerUp(2, 1500, 540);  // let go elsewhere: no flip
    ui.input.pointerDown(2, 960, 540);
    ui.input.pointerUp(2, 970, 545);
    // Three presses give two flips, because the second was released at 1500, outside the toggle's
    // 920..1000. The last release is 10 pixels from its press but still inside, so it counts.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace hm
