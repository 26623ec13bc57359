#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Camera.h"
#include "platform/render/FixedHeading.h"
#include "platform/render/MeshView.h"
#include "tests/desktop/DesktopFixture.h"

namespace hm {
namespace {

using testing_desktop::DesktopTest;

// Rows of the map picture a mark of this colour covers, and how wide it is in its upper and
// lower quarters (top row first, as the map is shown).
struct Blob {
    int top = -1, bottom = -1, upperWidth = 0, lowerWidth = 0;
};
template <class Match>
Blob measure(const Picture& p, Match match) {
    Blob b;
    std::vector<int> widths(size_t(p.height), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (match(p.pixel(x, y))) {
                ++widths[size_t(y)];
                if (b.top < 0) b.top = y;
                b.bottom = y;
            }
    if (b.top < 0) return b;
    const int h = b.bottom - b.top;
    b.upperWidth = widths[size_t(b.top + h / 4)];
    b.lowerWidth = widths[size_t(b.bottom - h / 4)];
    return b;
}

// The enemy's three map marks seen by a map camera as the levels have it (straight down, the
// map's up along +z): a disc on the same storey, a triangle pointing up for one storey up and
// down for one storey down, each keeping its heading while the figure it sits on turns.
TEST_F(DesktopTest, MinimapMarksDifferByShapeAsWellAsColour) {
    load([](Scene& s) {
        Object* eye = s.createObject("MinimapCamera");
        eye->setLocalPosition({0, 10, 0});
        eye->setLocalEulerDegrees({90, 0, 0});
        auto* camera = eye->addComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 2;
        camera->nearClip = 1;
        camera->farClip = 20;
        camera->renderToTexture = true;
        camera->textureName = "minimap";
        camera->cullingMask = -1;
        // The figure has turned a third of the way round: the marks must not turn with it.
        Object* figure = s.createObject("Figure");
        figure->setLocalEulerDegrees({0, 120, 0});
        auto mark = [&](const char* name, const char* shape, float x, float turn, Vec3 color) {
            Object* holder = s.createObject(name, figure);
            holder->addComponent<FixedHeading>();
            Object* o = s.createObject(std::string(name) + "Mesh", holder);
            o->setPosition({x, 0, 0});
            o->setLocalEulerDegrees({0, turn, 0});
            o->setLayer(layers::index("Minimap"));
            auto* view = o->addComponent<MeshView>();
            view->meshName = shape;
            view->size = {0.8f, 0.04f, 0.8f};
            view->color = color;
            view->emissive = 1;
        };
        mark("Same", "cylinder", -1.3f, 0, {0.95f, 0.12f, 0.08f});
        mark("Above", "triangle", 0, 0, {1.0f, 0.55f, 0.1f});
        mark("Below", "triangle", 1.3f, 180, {0.35f, 0.55f, 1.0f});
    });
    frame();
    frame();
    Picture map;
    ASSERT_TRUE(renderer->readTexture("minimap", map));
    keep(map, "minimap_marks");
    Blob red = measure(map, [](const uint8_t* c) { return c[0] > 180 && c[1] < 140; });
    Blob orange = measure(map, [](const uint8_t* c) { return c[0] > 180 && c[1] >= 140 && c[2] < 150; });
    Blob blue = measure(map, [](const uint8_t* c) { return c[2] > 200 && c[0] < 200; });
    ASSERT_GE(red.top, 0);
    ASSERT_GE(orange.top, 0);
    ASSERT_GE(blue.top, 0);
    // A disc is as wide near its top as near its bottom; the triangles are narrow at the point.
    EXPECT_NEAR(red.upperWidth, red.lowerWidth, 3);
    EXPECT_LT(orange.upperWidth * 3, orange.lowerWidth * 2) << "one storey up points up the map";
    EXPECT_LT(blue.lowerWidth * 3, blue.upperWidth * 2) << "one storey down points down the map";
}

}  // namespace
}  // namespace hm
