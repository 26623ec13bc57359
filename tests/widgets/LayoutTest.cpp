#include <gtest/gtest.h>

#include <cmath>

#include "platform/widgets/Image.h"
#include "tests/widgets/WidgetFixture.h"

namespace hm {
namespace {

using test::place;
using test::UiScene;

TEST(CanvasTest, ScaleFollowsWidthHeightOrABlendForAnyWindow) {
    struct Case {
        float width, height, match, scale;
    };
    Case cases[] = {
        {1920, 1080, 0.5f, 1}, {3840, 2160, 0.5f, 2},    {1280, 720, 0.5f, 2.0f / 3},
        {1080, 1920, 0.5f, 1}, {1080, 1920, 0, 0.5625f}, {1080, 1920, 1, 1920.0f / 1080},
        {3840, 1080, 0, 2},    {3840, 1080, 1, 1},       {3840, 1080, 0.5f, std::sqrt(2.0f)},
        {3840, 1080, -3, 2},   {3840, 1080, 7, 1},       {0, 1080, 0.5f, 1},
    };
    for (auto& c : cases) {
        Canvas canvas;
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFor(c.width, c.height), c.scale, 1e-5f)
            << c.width << "x" << c.height << " match " << c.match;
    }
    Canvas canvas;
    Vec2 units = canvas.sizeInUnits(1080, 1920);
    EXPECT_NEAR(units.x, 1080, 1e-2f);
    EXPECT_NEAR(units.y, 1920, 1e-2f);
}

// A stick in the lower-left corner, a bar across the top with margins, and a button at the
// bar's right end: the same layout in a landscape window, a smaller one and a portrait one.
TEST(LayoutTest, AnchorsKeepCornersAndStretchesAcrossWindowSizesAndAspects) {
    UiScene ui;
    Widget *stick = nullptr, *bar = nullptr, *close = nullptr, *centred = nullptr;
    ui.build = [&](Scene&, Object& canvas) {
        stick = place<Image>(canvas, "Stick", Vec2(100, 80), Vec2(300, 300));
        stick->anchorMin = stick->anchorMax = stick->pivot = Vec2(0, 0);
        bar = place<Image>(canvas, "Bar", Vec2(0, -20), Vec2(-40, 120));
        bar->anchorMin = Vec2(0, 1);
        bar->anchorMax = Vec2(1, 1);
        bar->pivot = Vec2(0.5f, 1);
        // Under an object without a widget, which passes the bar's rectangle through.
        Object* group = bar->object().createChild("Group");
        close = place<Image>(*group, "Close", Vec2(-10, 0), Vec2(100, 100));
        close->anchorMin = close->anchorMax = Vec2(1, 0.5f);
        close->pivot = Vec2(1, 0.5f);
        centred = place<Image>(canvas, "Dialog", Vec2(0, 0), Vec2(600, 400));
    };
    ASSERT_TRUE(ui.load());
    struct Case {
        float width, height;
        Widget* widget;
        Rect expected;  // screen pixels from the top-left
    };
    const float third = 1.0f / 3;
    Case cases[] = {
        {1920, 1080, stick, {100, 700, 300, 300}},
        {1920, 1080, bar, {20, 20, 1880, 120}},
        {1920, 1080, close, {1790, 30, 100, 100}},
        {1920, 1080, centred, {660, 340, 600, 400}},
        // Two thirds the size: everything shrinks by the same scale.
        {1280, 720, stick, {200 * third, 1400 * third, 200, 200}},
        {1280, 720, bar, {40 * third, 40 * third, 3760 * third, 80}},
        {1280, 720, close, {3580 * third, 20, 200 * third, 200 * third}},
        {1280, 720, centred, {440, 680 * third, 400, 800 * third}},
        // Portrait at scale 1: the corner stays a corner, the bar narrows to the width.
        {1080, 1920, stick, {100, 1540, 300, 300}},
        {1080, 1920, bar, {20, 20, 1040, 120}},
        {1080, 1920, close, {950, 30, 100, 100}},
        {1080, 1920, centred, {240, 760, 600, 400}},
    };
    for (auto& c : cases) {
        Rect r = c.widget->rectOnScreen(c.width, c.height);
        std::string what = c.widget->object().name() + " at " + std::to_string(int(c.width)) + "x" +
                           std::to_string(int(c.height));
        EXPECT_NEAR(r.x, c.expected.x, 1e-2f) << what;
        EXPECT_NEAR(r.y, c.expected.y, 1e-2f) << what;
        EXPECT_NEAR(r.width, c.expected.width, 1e-2f) << what;
        EXPECT_NEAR(r.height, c.expected.height, 1e-2f) << what;
    }
}

TEST(LayoutTest, SizeNeverTurnsNegativeAndWidgetsWithoutCanvasUsePixels) {
    Object root("Loose");
    auto* panel = root.addComponent<Widget>();
    panel->anchorMin = Vec2(0);
    panel->anchorMax = Vec2(1);
    panel->size = Vec2(-2000, -40);  // margins wider than the window
    Rect r = panel->rectOnScreen(800, 600);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 560);
    EXPECT_EQ(r.x, 400);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(panel->canvas(), nullptr);
}

}  // namespace
}  // namespace hm
