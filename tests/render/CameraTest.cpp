/*
 * Checks which camera gets the screen, where points land in its picture, how a mesh view turns its
 * fields into a mesh, and how a flickering light behaves. The camera tests share a fixture that
 * loads one small scene through a real engine and keeps pointers to its four cameras. Three of
 * them change flags and visibility and ask Camera::findCurrent for the winner after each change,
 * so the order of their steps is part of what they test. The mesh view and light tests need no
 * scene and build their objects directly.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshView.h"
#include "platform/render/RenderTypes.h"

namespace hm {
namespace {

// A scene with a player camera, two hiding-place cameras and a minimap camera.
class CameraScene : public testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        engine.setBuildList({"cams"});
        engine.setSceneFactory([this](const std::string&, Scene& s, std::string&) {
            player = s.createObject("Player")->addComponent<Camera>();
            player->isCurrent = true;
            wardrobe = s.createObject("Wardrobe")->addComponent<Camera>();
            bed = s.createObject("Bed")->addComponent<Camera>();
            minimap = s.createObject("Minimap")->addComponent<Camera>();
            minimap->renderToTexture = true;
            minimap->isCurrent = true;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("cams"));
    }
    Engine engine;
    // Borrowed pointers to components made in the scene, null until SetUp has loaded it.
    Camera *player = nullptr, *wardrobe = nullptr, *bed = nullptr, *minimap = nullptr;
};

TEST_F(CameraScene, MakeCurrentSwitchesTheScreenCameraAndLeavesTheMinimapAlone) {
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), player);
    wardrobe->MakeCurrent();
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), wardrobe);
    EXPECT_FALSE(player->isCurrent);
    EXPECT_TRUE(minimap->isCurrent) << "a texture camera is not a screen camera";
    // Through the registry, as a scheduled call or the scenario runner would.
    Registry registry;
    registerRenderTypes(registry);
    // The type and the operation are found by their text names, so renaming either in the
    // registration breaks this line even if the direct call above still works.
    registry.find("Camera")->operation("MakeCurrent")->call(*bed, 0);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), bed);
    EXPECT_FALSE(wardrobe->isCurrent);
}

TEST_F(CameraScene, AHidingPlaceCameraShownLaterTakesTheScreenAndGivesItBack) {
    // Hiding places carry their own camera, marked current and hidden until the player hides.
    wardrobe->isCurrent = true;
    // Writing the flag directly leaves the other cameras' flags alone, unlike MakeCurrent. Three
    // screen cameras are now marked at once, and visibility alone has to decide between them.
    bed->isCurrent = true;
    wardrobe->object().setActive(false);
    bed->object().setActive(false);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), player);
    // The player's camera is still active and marked, so the bed's wins only because it was shown
    // last.
    bed->object().setActive(true);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), bed);
    // Shown after the bed's, although earlier in the scene: the wardrobe's camera wins.
    wardrobe->object().setActive(true);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), wardrobe);
    // Hiding the winner hands the screen to the next latest one shown: first the bed's camera,
    // then the player's.
    wardrobe->object().setActive(false);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), bed);
    bed->object().setActive(false);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), player);
}

TEST_F(CameraScene, HiddenOrDisabledCamerasAreNotShown) {
    // MakeCurrent clears the player's mark, so hiding the wardrobe next leaves no marked screen
    // camera active.
    wardrobe->MakeCurrent();
    wardrobe->object().setActive(false);
    // Nothing marked current is active: the first active screen camera stands in.
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), player);
    // Disabling the component counts like hiding its object. The wardrobe is still hidden, so the
    // search moves on to the bed.
    player->setEnabled(false);
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), bed);
    bed->object().setActive(false);
    // The minimap's camera is still active and marked here, yet the answer is null: a texture
    // camera does not stand in either.
    EXPECT_EQ(Camera::findCurrent(*engine.scene()), nullptr);
}

TEST_F(CameraScene, ProjectsWhatIsInFrontAndLeavesOutTheMinimapLayer) {
    player->object().setPosition({0, 1.6f, 0});
    player->object().setLocalEulerDegrees({0, 90, 0});  // facing +X
    // The view matrix applies first, then the projection, as vectors are multiplied from the
    // right.
    Mat4 viewProjection = player->projectionMatrix(16.0f / 9.0f) * player->viewMatrix();
    Vec4 ahead = viewProjection * Vec4(5, 1.6f, 0, 1);
    Vec4 behind = viewProjection * Vec4(-5, 1.6f, 0, 1);
    // The sign of w tells front from behind, so it is checked before dividing by it. The point at
    // x 5 has the camera's own height and lies straight ahead, hence 0 across the picture.
    EXPECT_GT(ahead.w, 0);
    EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-4f);
    EXPECT_GT(ahead.z / ahead.w, -1);
    EXPECT_LT(ahead.z / ahead.w, 1);
    EXPECT_LT(behind.w, 0);
    // Right of the view (object right, -Z after the turn) lands on the right of the picture.
    Vec4 right = viewProjection * Vec4(5, 1.6f, -1, 1);
    EXPECT_GT(right.x / right.w, 0);

    minimap->orthographic = true;
    minimap->orthographicSize = 4;
    minimap->object().setPosition({0, 10, 0});
    minimap->object().setLocalEulerDegrees({90, 0, 0});  // looking straight down
    Mat4 map = minimap->projectionMatrix(1) * minimap->viewMatrix();
    Vec4 corner = map * Vec4(4, 0, 0, 1);
    // The size is half the picture's height, so with an aspect of 1 a point 4 units from the
    // centre lies on the edge, at 1. Adding both axes spares the test from knowing which of them
    // world X falls on.
    EXPECT_NEAR(std::abs(corner.x / corner.w) + std::abs(corner.y / corner.w), 1, 1e-4f);

    const int markerLayer = layers::index("Minimap");
    EXPECT_FALSE(player->drawsLayer(markerLayer));
    EXPECT_TRUE(player->drawsLayer(layers::index("Walls")));
    // A mask of -1 has every bit set, so no layer is left out.
    minimap->cullingMask = -1;
    EXPECT_TRUE(minimap->drawsLayer(markerLayer));
}

TEST(MeshView, MakesItsShapeFromSceneFieldsAndRemakesItWhenTheyChange) {
    setLogToStderr(false);
    Registry registry;
    registerRenderTypes(registry);
    const TypeInfo* type = registry.find("MeshView");
    ASSERT_TRUE(type);
    Object holder("Table");
    auto* view = holder.addComponent<MeshView>();
    std::string error;
    ASSERT_TRUE(type->field("meshName")->set(*view, std::string("table"), error));
    ASSERT_TRUE(type->field("size")->set(*view, Vec3(2, 0.8f, 1), error));
    ASSERT_TRUE(type->field("material")->set(*view, std::string("wood"), error));
    auto first = view->mesh();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->boundsMax.x - first->boundsMin.x, 2, 0.01f);
    EXPECT_EQ(view->surface(), surfaceIndex("wood"));

    // A plain write tells the view nothing, so the next mesh() call has to notice the new size by
    // itself.
    view->size = Vec3(1, 0.8f, 1);
    ASSERT_TRUE(view->mesh());
    EXPECT_NEAR(view->mesh()->boundsMax.x - view->mesh()->boundsMin.x, 1, 0.01f);

    // An unknown shape draws nothing and says so once; an unknown material falls back to plaster.
    clearLoggedLines();
    view->meshName = "harpsichord";
    view->material = "velvet";
    EXPECT_EQ(view->mesh(), nullptr);
    // The second call must stay silent: the two lines counted below are one for the shape and one
    // for the material.
    EXPECT_EQ(view->mesh(), nullptr);
    EXPECT_EQ(view->surface(), 0);
    EXPECT_EQ(loggedLines().size(), 2u);

    // A mesh set in code wins over the name.
    auto own = std::make_shared<Mesh>();
    // The name is still the unknown one, so the mesh can only come from setMesh.
    view->setMesh(own);
    EXPECT_EQ(view->mesh(), own);
}

TEST(Light, FlickerStaysWithinItsIntensityAndRepeats) {
    Light steady, failing;
    failing.flicker = 1;
    failing.intensity = 2;
    float low = 1e9f, high = 0;
    // Ten seconds at 60 samples a second, long enough to meet both a dip and a bright spell.
    for (int i = 0; i < 600; ++i) {
        double t = i / 60.0;
        EXPECT_EQ(steady.intensityAt(t, 1), steady.intensity);
        float v = failing.intensityAt(t, 7);
        // Equal arguments must give exactly the same value, so the flicker cannot depend on
        // earlier calls.
        EXPECT_EQ(v, failing.intensityAt(t, 7));
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LE(high, 2.0f);
    EXPECT_GE(low, 0.0f);
    EXPECT_LT(low, 0.5f) << "a failing bulb drops out now and then";
    EXPECT_GT(high, 1.5f);
}

}  // namespace
}  // namespace hm
