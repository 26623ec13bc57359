#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/GlShaders.h"
#include "platform/render/Camera.h"
#include "platform/render/DemoRoom.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshView.h"
#include "platform/render/SceneLighting.h"
#include "tests/desktop/DesktopFixture.h"

namespace hm {
namespace {

using testing_desktop::DesktopTest;

class SceneRender : public DesktopTest {
  protected:
    DemoRoom room;
    void loadRoom() {
        load([this](Scene& s) { room = buildDemoRoom(s); });
    }
    // The map's camera up a little and back: its slice moved, so the map is drawn afresh.
    Picture mapDrawnAfresh() {
        Object& eye = room.minimapCamera->object();
        const Vec3 at = eye.localPosition();
        eye.setLocalPosition(at + Vec3(0, 0.05f, 0));
        frame();
        eye.setLocalPosition(at);
        frame();
        Picture p;
        EXPECT_TRUE(renderer->readTexture("minimap", p));
        return p;
    }
};

TEST_F(SceneRender, DemoRoomIsDarkButNeitherBlankNorUniform) {
    loadRoom();
    Picture p = frame();
    keep(p, "demo_room");
    PictureStats stats = measurePicture(p);
    EXPECT_GT(stats.meanLuma, 6) << "a horror house is dark, not black";
    EXPECT_LT(stats.meanLuma, 110) << "nor bright";
    EXPECT_GT(stats.lumaVariance, 60);
    EXPECT_GT(stats.distinctColors, 300);
    EXPECT_GT(renderer->stats().triangles, 1000);
}

TEST_F(SceneRender, SwitchingToTheHidingCameraChangesThePicture) {
    loadRoom();
    Picture fromPlayer = frame();
    room.wardrobeCamera->MakeCurrent();
    Picture fromWardrobe = frame();
    keep(fromWardrobe, "demo_wardrobe");
    EXPECT_GT(differingShare(fromPlayer, fromWardrobe), 0.3);
    room.playerCamera->MakeCurrent();
    Picture back = frame();
    // Grain and a flickering bulb keep two frames from matching pixel for pixel, not in the large.
    EXPECT_LT(differingShare(fromPlayer, back, 40), 0.05);
}

// Mean brightness of the middle of a picture, where the torch's beam falls.
double centreLuma(const Picture& p) {
    double sum = 0;
    int count = 0;
    for (int y = p.height * 2 / 5; y < p.height * 3 / 5; ++y)
        for (int x = p.width * 2 / 5; x < p.width * 3 / 5; ++x, ++count) {
            const uint8_t* c = p.pixel(x, y);
            sum += 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
        }
    return sum / count;
}

TEST_F(SceneRender, TorchLightsWhatItPointsAt) {
    loadRoom();
    room.lamp->setEnabled(false);  // the bedside lamp lights the same part of the room
    Picture lit = frame();
    room.torch->setEnabled(false);
    Picture dark = frame();
    EXPECT_GT(centreLuma(lit), centreLuma(dark) * 1.3);
    // Turned aside, the beam leaves the middle of the picture.
    room.torch->setEnabled(true);
    room.torch->object().setLocalEulerDegrees({0, 80, 0});
    Picture aside = frame();
    EXPECT_LT(centreLuma(aside), centreLuma(lit) * 0.85);
}

TEST_F(SceneRender, MinimapTextureShowsTheHouseAndMarkersOnlyItDraws) {
    loadRoom();
    Picture screen = frame();
    Picture map;
    ASSERT_TRUE(renderer->readTexture("minimap", map));
    keep(map, "demo_minimap");
    EXPECT_EQ(map.width, room.minimapCamera->textureWidth);
    PictureStats stats = measurePicture(map);
    EXPECT_GT(stats.meanLuma, 20) << "the map is drawn evenly lit, not in the house's dark";
    EXPECT_GT(stats.lumaVariance, 100);
    // The player's marker glows green on the map and never shows on screen.
    auto greenShare = [](const Picture& p) {
        size_t count = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = p.pixel(x, y);
                if (c[1] > 200 && c[1] > c[0] + 60 && c[1] > c[2] + 50) ++count;
            }
        return double(count) / double(p.width * p.height);
    };
    EXPECT_GT(greenShare(map), 0.001);
    EXPECT_EQ(greenShare(screen), 0.0);
}

TEST_F(SceneRender, CullingMaskLeavesLayersOut) {
    loadRoom();
    Picture all = frame();
    room.playerCamera->cullingMask &= ~int(1u << layers::index("Walls"));
    Picture withoutWalls = frame();
    EXPECT_GT(differingShare(all, withoutWalls, 24), 0.2);
}

// A three-storey house's worth of static pieces: walls, floors, furniture, in many materials.
void buildHouse(Scene& s, int& staticViews) {
    const char* materials[] = {"wallpaper", "plaster", "wood",  "wood_floor",
                               "tile",      "carpet",  "brick", "stone"};
    const char* furniture[] = {"bed", "table", "chair", "wardrobe", "chest", "lamp", "door_frame"};
    staticViews = 0;
    for (int storey = 0; storey < 3; ++storey)
        for (int room = 0; room < 24; ++room) {
            float x = float(room % 6) * 5.0f - 15, z = float(room / 6) * 5.0f - 10, y = float(storey) * 3.0f;
            for (int piece = 0; piece < 20; ++piece) {
                Object* o = s.createObject("Piece");
                auto* v = o->addComponent<MeshView>();
                v->isStatic = true;
                v->material = materials[(room + piece) % 8];
                if (piece < 6) {
                    v->meshName = "box";
                    v->size =
                        piece < 2 ? Vec3(5, 0.1f, 5) : Vec3(piece % 2 ? 5 : 0.15f, 3, piece % 2 ? 0.15f : 5);
                    o->setLocalPosition({x,
                                         y + (piece == 1  ? 3
                                              : piece < 2 ? 0
                                                          : 1.5f),
                                         z + float(piece) * 0.3f});
                    o->setLayer(layers::index("Walls"));
                } else {
                    v->meshName = furniture[piece % 7];
                    v->size = Vec3(0.8f, 0.9f, 0.7f);
                    o->setLocalPosition({x + float(piece % 4), y, z + float(piece / 4)});
                    o->setLayer(layers::index("Furniture"));
                }
                ++staticViews;
            }
        }
    Object* eye = s.createObject("Eye");
    eye->setLocalPosition({0, 12, -30});
    eye->setLocalEulerDegrees({25, 0, 0});
    auto* camera = eye->addComponent<Camera>();
    camera->farClip = 100;
    camera->isCurrent = true;
    Object* lamp = s.createObject("Lamp");
    lamp->setLocalPosition({0, 8, -12});
    auto* light = lamp->addComponent<Light>();
    light->range = 60;
    light->intensity = 30;
    // Clear air, so the far rooms are not lost in the fog.
    auto* air = s.createObject("Air")->addComponent<SceneLighting>();
    air->fogDensity = 0.005f;
    air->ambientIntensity = 4;
}

TEST_F(SceneRender, StaticHouseIsBatchedIntoFewDrawCalls) {
    int staticViews = 0;
    load([&](Scene& s) { buildHouse(s, staticViews); });
    Picture p = frame();
    keep(p, "static_house");
    const RenderStats& stats = renderer->stats();
    EXPECT_EQ(staticViews, 3 * 24 * 20);
    EXPECT_LE(stats.sceneDrawCalls, 300) << "static blocks: " << stats.staticBatches;
    // Every triangle of the house is either drawn or known to be hidden behind the front rooms.
    EXPECT_GT(stats.triangles + stats.hiddenTriangles, 100000);
    EXPECT_GT(measurePicture(p).lumaVariance, 30);
}

TEST_F(SceneRender, HidingAStaticPieceRebuildsItsBatch) {
    MeshView* wall = nullptr;
    load([&](Scene& s) {
        Object* o = s.createObject("Wall");
        o->setLocalPosition({0, 1.5f, 3});
        wall = o->addComponent<MeshView>();
        wall->meshName = "box";
        wall->size = {4, 3, 0.2f};
        wall->material = "wallpaper";
        wall->isStatic = true;
        Object* eye = s.createObject("Eye");
        eye->setLocalPosition({0, 1.5f, 0});
        eye->addComponent<Camera>()->isCurrent = true;
        Object* lamp = s.createObject("Lamp");
        lamp->setLocalPosition({0, 1.5f, 1});
        lamp->addComponent<Light>()->intensity = 4;
    });
    Picture shown = frame();
    wall->object().setActive(false);
    Picture hidden = frame();
    EXPECT_GT(differingShare(shown, hidden, 16), 0.5);
    EXPECT_LT(measurePicture(hidden).lumaVariance, 3) << "nothing but the background is left";
    wall->object().setActive(true);
    Picture again = frame();
    EXPECT_LT(differingShare(shown, again, 40), 0.02);
}

TEST_F(SceneRender, MovingMeshesOutsideTheViewAreCulled) {
    load([](Scene& s) {
        // Ten crates ahead of the camera, ten behind it, one far beyond its far plane.
        for (int i = 0; i < 21; ++i) {
            Object* o = s.createObject("Crate");
            float z = i < 10 ? 4.0f : i < 20 ? -4.0f : 200.0f;
            o->setLocalPosition({float(i % 10) - 4.5f, 0, z});
            auto* v = o->addComponent<MeshView>();
            v->meshName = "box";
            v->size = Vec3(0.5f);
        }
        Object* eye = s.createObject("Eye");
        eye->addComponent<Camera>()->isCurrent = true;
    });
    frame();
    EXPECT_EQ(renderer->stats().dynamicDrawn, 10);
    EXPECT_EQ(renderer->stats().culled, 11);
    EXPECT_EQ(renderer->stats().sceneDrawCalls, 10);
}

// Mean colour of a square of pixels round a point of the picture.
Vec3 meanAround(const Picture& p, Vec2 at, int radius) {
    Vec3 sum(0);
    int count = 0;
    for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y)
        for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x, ++count) {
            const uint8_t* c = p.pixel(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
            sum += Vec3(c[0], c[1], c[2]);
        }
    return sum / float(count);
}

// Where a world point shows in a picture, top row first.
Vec2 onScreen(const Camera& camera, const Picture& p, const Vec3& world) {
    Vec4 clip =
        camera.projectionMatrix(float(p.width) / float(p.height)) * camera.viewMatrix() * Vec4(world, 1);
    Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * float(p.width), (0.5f - ndc.y * 0.5f) * float(p.height)};
}

TEST_F(SceneRender, TheMinimapShowsWallsWhereItsSliceCutsThem) {
    // A map looking down from 2.4 m, its near plane through the walls (the house's walls are on
    // the Walls layer). A wall stands in the floor slab, as a house's walls do, so its bottom lies under the floor's top: the wall must still
    // show as its dark cut, not as the floor. A box wholly inside the slice shows as itself.
    Camera* eye = nullptr;
    load([&](Scene& s) {
        auto box = [&s](const char* name, Vec3 at, Vec3 size, const char* material, bool isStatic,
                        const char* layer = "Default") {
            Object* o = s.createObject(name);
            o->setLayer(layers::index(layer));
            o->setLocalPosition(at);
            auto* v = o->addComponent<MeshView>();
            v->meshName = "box";
            v->size = size;
            v->material = material;
            v->isStatic = isStatic;
        };
        box("Floor", {0, -0.1f, 0}, {8, 0.2f, 8}, "wood_floor", true);
        box("Wall", {0, 1.3f, 0}, {0.2f, 3.0f, 6}, "wallpaper", true, "Walls");
        box("Door", {-2, 1.05f, 1}, {0.9f, 2.1f, 0.05f}, "wood", false);
        box("Chest", {2, 0.3f, 1}, {0.8f, 0.6f, 0.5f}, "wood", true);
        Object* above = s.createObject("Map");
        above->setLocalPosition({0, 110, 0});
        above->setLocalEulerDegrees({90, 0, 0});
        eye = above->addComponent<Camera>();
        eye->orthographic = true;
        eye->orthographicSize = 4;
        eye->nearClip = 107.6f;
        eye->farClip = 110.5f;
        eye->renderToTexture = true;
        eye->textureName = "minimap";
        eye->cullingMask = -1;
    });
    frame();
    Picture map;
    ASSERT_TRUE(renderer->readTexture("minimap", map));
    keep(map, "minimap_cut");
    for (float z : {-2.0f, 0.0f, 2.0f}) {
        const Vec3 cut = meanAround(map, onScreen(*eye, map, Vec3(0, 0, z)), 1);
        EXPECT_LT(std::max({cut.x, cut.y, cut.z}), 30.0f) << "the wall at z " << z;
    }
    for (const Vec3& lit : {Vec3(1.0f, 0, -2.5f), Vec3(2, 0.6f, 1), Vec3(-2, 2.1f, 1)}) {
        const Vec3 c = meanAround(map, onScreen(*eye, map, lit), 1);
        EXPECT_GT(c.x + c.y + c.z, 90.0f) << "uncut at " << lit.x << ", " << lit.z;
    }
}

TEST_F(SceneRender, EverySurfaceDrawsInItsOwnLookAlsoWhereSurfacesShareAProgram) {
    // One tile of each surface, half of them static: every surface's program must build (one that
    // fails is logged and drawn as plaster) and the tile must show. Surfaces that share a program
    // take their looks per draw, so each must still look like itself, not like the one before.
    const auto& names = surfaceNames();
    Camera* camera = nullptr;
    std::vector<Vec3> centres;
    clearLoggedLines();
    load([&](Scene& s) {
        for (size_t i = 0; i < names.size(); ++i) {
            Vec3 at(float(int(i % 5)) * 0.7f - 1.4f, 0.9f - float(int(i / 5)) * 0.6f, 3);
            Object* o = s.createObject(names[i]);
            o->setLocalPosition(at);
            auto* v = o->addComponent<MeshView>();
            v->meshName = "box";
            v->size = {0.6f, 0.5f, 0.05f};
            v->material = names[i];
            v->isStatic = i % 2 == 0;
            centres.push_back(at - Vec3(0, 0, 0.03f));
        }
        Object* eye = s.createObject("Eye");
        camera = eye->addComponent<Camera>();
        camera->isCurrent = true;
        Object* lamp = s.createObject("Lamp");
        lamp->setLocalPosition({0, 0.3f, 1});
        auto* light = lamp->addComponent<Light>();
        light->range = 8;
        light->intensity = 3;
        auto* air = s.createObject("Air")->addComponent<SceneLighting>();
        air->ambientIntensity = 6;
        air->vignette = 0;
        air->grain = 0;
    });
    Picture p = frame();
    keep(p, "every_surface");
    for (const std::string& line : loggedLines())
        EXPECT_EQ(line.find("program failed"), std::string::npos) << line;
    const Vec3 background = meanAround(p, {float(p.width) / 2, 4}, 3);
    std::vector<Vec3> tiles;
    for (size_t i = 0; i < names.size(); ++i) {
        const Vec3 tile = meanAround(p, onScreen(*camera, p, centres[i]), 4);
        tiles.push_back(tile);
        if (names[i] == "void") {
            EXPECT_LT(glm::length(tile), 40.0f) << "the void is black";
        } else if (names[i] != "glass") {
            EXPECT_GT(glm::length(tile - background), 20.0f) << names[i] << " does not show";
        }
    }
    int sharing = 0;
    for (size_t a = 0; a < names.size(); ++a)
        for (size_t b = a + 1; b < names.size(); ++b) {
            if (shaders::programSurface(int(a)) != shaders::programSurface(int(b))) continue;
            ++sharing;
            EXPECT_GT(glm::length(tiles[a] - tiles[b]), 12.0f) << names[a] << " and " << names[b] << " look alike";
        }
    EXPECT_GT(sharing, 0);
}

// A long wall with a row of lamps in front of it, each with a short reach: more lamps than one
// draw takes, each lighting the stretch of wall before it.
void buildLampRow(Scene& s, int lamps, Camera*& camera, std::vector<Vec3>& spots) {
    Object* wall = s.createObject("Wall");
    wall->setLocalPosition({0, 1.5f, 6});
    auto* v = wall->addComponent<MeshView>();
    v->meshName = "box";
    v->size = {float(lamps) * 4 + 4, 3, 0.2f};
    v->material = "plaster";
    v->isStatic = true;
    for (int i = 0; i < lamps; ++i) {
        Object* lamp = s.createObject("Lamp");
        const float x = (float(i) - float(lamps - 1) * 0.5f) * 4;
        lamp->setLocalPosition({x, 1.5f, 5.2f});
        auto* light = lamp->addComponent<Light>();
        light->range = 2.5f;
        light->intensity = 2;
        spots.push_back({x, 1.5f, 5.89f});
    }
    Object* eye = s.createObject("Eye");
    eye->setLocalPosition({0, 1.5f, -22});
    camera = eye->addComponent<Camera>();
    camera->farClip = 100;
    camera->isCurrent = true;
    auto* air = s.createObject("Air")->addComponent<SceneLighting>();
    air->fogDensity = 0.001f;
    air->vignette = 0;
}

TEST_F(SceneRender, EachStretchOfWallIsLitByTheLampsThatReachIt) {
    Camera* camera = nullptr;
    std::vector<Vec3> spots;
    load([&](Scene& s) { buildLampRow(s, 12, camera, spots); });
    Picture p = frame();
    keep(p, "lamp_row");
    EXPECT_GE(renderer->stats().lights, 12);
    auto luma = [&](const Vec3& world) {
        Vec3 c = meanAround(p, onScreen(*camera, p, world), 2);
        return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
    };
    for (size_t i = 0; i < spots.size(); ++i) {
        // Before each lamp the wall is bright; half way to the next, past both lamps' reach, dark.
        const float lit = luma(spots[i]), between = luma(spots[i] + Vec3(2, 0, 0));
        EXPECT_GT(lit, between + 15) << "lamp " << i;
    }
}

TEST_F(SceneRender, ASecondSpotKeepsItsConeWhetherTheSceneHadItOrItCameLater) {
    // Programs take a second cone only where a scene has two spots: one that comes later gets
    // them built then, and lights only what its cone reaches, as one there from the start does.
    auto addSpot = [](Scene& s, float x) {
        Object* o = s.createObject("Spot");
        o->setLocalPosition({x, 1.5f, 1});
        auto* light = o->addComponent<Light>();
        light->kind = "spot";
        light->spotAngle = 30;
        light->range = 8;
        light->intensity = 3;
        return light;
    };
    for (const bool fromTheStart : {true, false}) {
        Camera* camera = nullptr;
        Light* second = nullptr;
        load([&](Scene& s) {
            Object* wall = s.createObject("Wall");
            wall->setLocalPosition({0, 1.5f, 4});
            auto* v = wall->addComponent<MeshView>();
            v->meshName = "box";
            v->size = {10, 3, 0.2f};
            v->material = "plaster";
            v->isStatic = true;
            Object* eye = s.createObject("Eye");
            eye->setLocalPosition({0, 1.5f, 0});
            camera = eye->addComponent<Camera>();
            camera->isCurrent = true;
            auto* air = s.createObject("Air")->addComponent<SceneLighting>();
            air->vignette = 0;
            air->grain = 0;
            addSpot(s, -1.5f);
            if (fromTheStart) second = addSpot(s, 1.5f);
        });
        frame();
        if (!fromTheStart) second = addSpot(*engine.scene(), 1.5f);
        const Picture on = frame();
        EXPECT_EQ(renderer->stats().programsBuilt, fromTheStart ? 0 : 1);
        second->setEnabled(false);
        const Picture off = frame();
        auto luma = [&](const Picture& p, const Vec3& world) {
            const Vec3 c = meanAround(p, onScreen(*camera, p, world), 2);
            return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
        };
        // Where it points the wall is lit; 30 degrees aside, in its reach but out of its cone, not.
        const Vec3 aim(1.5f, 1.5f, 3.89f), aside(3.3f, 1.5f, 3.89f);
        EXPECT_GT(luma(on, aim), luma(off, aim) + 15) << fromTheStart;
        EXPECT_NEAR(luma(on, aside), luma(off, aside), 2) << fromTheStart;
    }
}

TEST_F(SceneRender, HidingAndTheDepthPassLeaveThePictureAsItWas) {
    // What is left out must be what no one could see; the depth pass must not change a pixel's
    // colour. Compared with both turned off, in a room and in a house seen from outside.
    int staticViews = 0;
    for (int scene = 0; scene < 2; ++scene) {
        if (scene == 0)
            loadRoom();
        else
            load([&](Scene& s) { buildHouse(s, staticViews); });
        renderer->setOcclusionCulling(true);
        renderer->setDepthPrepass(true);
        Picture fast = frame();
        const RenderStats stats = renderer->stats();
        renderer->setOcclusionCulling(false);
        renderer->setDepthPrepass(false);
        Picture plain = frame();
        EXPECT_LT(differingShare(fast, plain, 40), 0.01) << "scene " << scene;
        if (scene == 1) {
            EXPECT_GT(stats.occluded, 0) << "the front rooms hide the ones behind";
            EXPECT_GT(stats.hiddenTriangles, 0);
            EXPECT_LT(stats.triangles, renderer->stats().triangles);
        }
    }
}

TEST_F(SceneRender, TheDepthPassTakesTheDoorAndLeavesEveryPixelAsItWas) {
    // The depth pass only spares the surface programs what is hidden, the door ajar near the eye
    // and the wall behind it among it: with it and without it, the same picture to the bit. (The
    // clock held still, so the grain and the lamp's flicker stay as they were.)
    loadRoom();
    Object& eye = room.playerCamera->object();
    eye.setLocalPosition({-0.4f, 1.6f, -0.2f});
    eye.setLocalEulerDegrees({6, -70, 0});
    frame();
    auto still = [this] {
        engine.runFrame(0);
        Picture p;
        EXPECT_TRUE(renderer->readPixels(p));
        window.swap();
        return p;
    };
    renderer->setDepthPrepass(true);
    const Picture with = still();
    keep(with, "demo_door_near");
    const RenderStats stats = renderer->stats();
    renderer->setDepthPrepass(false);
    const Picture without = still();
    EXPECT_EQ(renderer->stats().depthTriangles, 0);
    EXPECT_EQ(differingShare(with, without, 0), 0.0);
    Object* door = engine.scene()->find("Door");
    ASSERT_NE(door, nullptr);
    const MeshView* view = door->getComponent<MeshView>();
    ASSERT_TRUE(view && !view->isStatic && view->mesh());
    renderer->setDepthPrepass(true);
    door->setActive(false);
    still();
    EXPECT_EQ(stats.depthTriangles - renderer->stats().depthTriangles, int(view->mesh()->indices.size() / 3))
        << "the door moves, yet hides the wall";
}

TEST_F(SceneRender, TheMinimapIsRedrawnEveryFewFrames) {
    loadRoom();
    renderer->setTextureCameraInterval(3);
    frame();
    Picture first;
    ASSERT_TRUE(renderer->readTexture("minimap", first));
    // The map slides a metre; it keeps its picture until its turn comes.
    room.minimapCamera->object().setLocalPosition(room.minimapCamera->object().localPosition() +
                                                  Vec3(1, 0, 0));
    Picture again;
    frame();
    ASSERT_TRUE(renderer->readTexture("minimap", again));
    EXPECT_LT(differingShare(first, again, 8), 0.001);
    frame();
    Picture moved;
    ASSERT_TRUE(renderer->readTexture("minimap", moved));
    EXPECT_GT(differingShare(first, moved, 24), 0.05);
}

TEST_F(SceneRender, AMapHeldStillKeepsItsPictureUntilSomethingItShowsMoves) {
    loadRoom();
    renderer->setTextureCameraInterval(1);
    frame();
    frame();
    const int stillCalls = renderer->stats().sceneDrawCalls;
    Picture before;
    ASSERT_TRUE(renderer->readTexture("minimap", before));
    // The thing in the corridor steps towards the room: its marker moves, the map redraws.
    room.figure->setLocalPosition(room.figure->localPosition() + Vec3(0, 0, 1.2f));
    frame();
    const int redrawCalls = renderer->stats().sceneDrawCalls;
    Picture after;
    ASSERT_TRUE(renderer->readTexture("minimap", after));
    EXPECT_GT(differingShare(before, after, 24), 0.002);
    frame();
    EXPECT_LT(renderer->stats().sceneDrawCalls, redrawCalls) << "the map drew again once, then rests";
    EXPECT_LE(renderer->stats().sceneDrawCalls, stillCalls + 2);
    // Only the marker was drawn anew, over the house kept from before: the same picture as the
    // map drawn whole.
    EXPECT_LT(differingShare(after, mapDrawnAfresh(), 4), 0.001);
}

TEST_F(SceneRender, ANewMapPictureGoesIntoTheTextureTheInterfaceIsNotShowing) {
    // Writing into the texture the interface has just been given to draw would have to wait for
    // the interface to be shaded first.
    loadRoom();
    renderer->setTextureCameraInterval(1);
    frame();
    frame();
    const GLuint shown = renderer->texture("minimap");
    ASSERT_NE(shown, 0u);
    frame();
    EXPECT_EQ(renderer->texture("minimap"), shown) << "a map at rest keeps its texture";
    room.figure->setLocalPosition(room.figure->localPosition() + Vec3(0, 0, 1.2f));
    frame();
    const GLuint next = renderer->texture("minimap");
    EXPECT_NE(next, shown);
    Picture moved;
    ASSERT_TRUE(renderer->readTexture("minimap", moved));
    room.figure->setLocalPosition(room.figure->localPosition() + Vec3(0, 0, -1.2f));
    frame();
    EXPECT_EQ(renderer->texture("minimap"), shown) << "the two take turns";
    Picture back;
    ASSERT_TRUE(renderer->readTexture("minimap", back));
    EXPECT_GT(differingShare(moved, back, 24), 0.002) << "each holds its own frame's picture";
}

TEST_F(SceneRender, AMapSlidingWithThePlayerShowsWhatAMapDrawnThereShows) {
    loadRoom();
    renderer->setTextureCameraInterval(1);
    frame();
    frame();
    Picture before;
    ASSERT_TRUE(renderer->readTexture("minimap", before));
    Camera& map = *room.minimapCamera;
    Object& eye = map.object();
    // Whole texels along the map's own axes: its window into the house drawn round it moves.
    const float texel = 2 * map.orthographicSize / float(map.textureHeight);
    const Vec3 slid = eye.localPosition() + eye.right() * (9 * texel) - eye.up() * (6 * texel);
    eye.setLocalPosition(slid);
    frame();
    const int slideCalls = renderer->stats().sceneDrawCalls;
    Picture window;
    ASSERT_TRUE(renderer->readTexture("minimap", window));
    EXPECT_GT(differingShare(before, window, 24), 0.01) << "the house moved across the map";
    EXPECT_LT(differingShare(window, mapDrawnAfresh(), 4), 0.001) << "the window is the map drawn there";
    EXPECT_LT(slideCalls, renderer->stats().sceneDrawCalls) << "sliding draws only what moves";
}

TEST_F(SceneRender, AMapKeepsWhatStaysStillInItsCanvasAndNoTraceOfItOnceItMoves) {
    loadRoom();
    renderer->setTextureCameraInterval(1);
    frame();
    frame();
    Object& eye = room.minimapCamera->object();
    const float texel = 2 * room.minimapCamera->orthographicSize / float(room.minimapCamera->textureHeight);
    auto slide = [&] {
        eye.setLocalPosition(eye.localPosition() + eye.right() * texel);
        frame();
        return renderer->stats().sceneDrawCalls;
    };
    const int withMoving = slide();  // the door, the figure and the items go over the canvas
    for (int i = 0; i < 35; ++i) frame();
    slide();  // now still: the canvas is drawn again with them in it
    const int allStill = slide();
    EXPECT_LT(allStill, withMoving) << "what keeps still is not drawn over the canvas";

    // The figure steps away: it leaves the canvas, so the map shows it only where it is now.
    room.figure->setLocalPosition(room.figure->localPosition() + Vec3(1.5f, 0, 0));
    frame();
    Picture moved;
    ASSERT_TRUE(renderer->readTexture("minimap", moved));
    EXPECT_LT(differingShare(moved, mapDrawnAfresh(), 4), 0.001);

    // Having moved, it must keep still longer before it goes back in: what stops and goes would
    // otherwise have the canvas drawn again at every stop.
    for (int i = 0; i < 35; ++i) frame();
    slide();
    EXPECT_GT(slide(), allStill) << "the figure is still drawn over the canvas";
}

TEST_F(SceneRender, ASceneBuildsItsSurfacesProgramsWhenItLoads) {
    // A leather chest behind the camera at first: its program is built with the scene, so turning
    // round to it compiles nothing mid-game.
    Object* chest = nullptr;
    load([&](Scene& s) {
        Object* wall = s.createObject("Wall");
        wall->setLocalPosition({0, 0, 3});
        auto* w = wall->addComponent<MeshView>();
        w->meshName = "box";
        w->size = {4, 3, 0.2f};
        w->material = "plaster";
        w->isStatic = true;
        chest = s.createObject("Chest");
        chest->setLocalPosition({0, 0, -3});
        auto* c = chest->addComponent<MeshView>();
        c->meshName = "box";
        c->size = {0.6f, 0.4f, 0.4f};
        c->material = "leather";
        Object* eye = s.createObject("Eye");
        eye->addComponent<Camera>()->isCurrent = true;
        s.createObject("Lamp")->addComponent<Light>()->range = 8;
    });
    frame();
    EXPECT_EQ(renderer->stats().programsBuilt, 0);
    chest->setLocalPosition({0.5f, 0, 2});
    frame();
    EXPECT_EQ(renderer->stats().programsBuilt, 0);
    EXPECT_GT(renderer->stats().dynamicDrawn, 0) << "the chest is in view now";
}

TEST_F(SceneRender, ASmallerViewIsStretchedOverTheWholeScreen) {
    loadRoom();
    Picture full = frame();
    renderer->setViewScale(0.5f);
    EXPECT_EQ(renderer->viewWidth(), renderer->targetWidth() / 2);
    Picture half = frame();
    keep(half, "demo_room_half");
    // The same room, softer: most pixels close to the full-size picture's, in every quarter.
    EXPECT_LT(differingShare(full, half, 48), 0.15);
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            Picture quarter;
            quarter.width = half.width / 2;
            quarter.height = half.height / 2;
            for (int y = 0; y < quarter.height; ++y)
                for (int x = 0; x < quarter.width; ++x) {
                    const uint8_t* c = half.pixel(qx * quarter.width + x, qy * quarter.height + y);
                    quarter.rgba.insert(quarter.rgba.end(), c, c + 4);
                }
            EXPECT_GT(measurePicture(quarter).lumaVariance, 10) << "quarter " << qx << "," << qy;
        }
    // Out of range asks are held to what the renderer can do.
    renderer->setViewScale(0.01f);
    EXPECT_FLOAT_EQ(renderer->viewScale(), 0.25f);
    renderer->setViewScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(renderer->viewScale(), 1.0f);
}

TEST_F(SceneRender, SwitchingOffAStaticLampShadeRebuildsItsGlow) {
    MeshView* lamp = nullptr;
    load([&](Scene& s) {
        Object* o = s.createObject("Lamp");
        o->setLocalPosition({0, -0.3f, 1.2f});
        lamp = o->addComponent<MeshView>();
        lamp->meshName = "lamp";
        lamp->size = {0.35f, 0.6f, 0.35f};
        lamp->material = "brass";
        lamp->emissive = 1;
        lamp->isStatic = true;
        s.createObject("Eye")->addComponent<Camera>()->isCurrent = true;
    });
    Picture on = frame();
    lamp->emissive = 0;
    Picture off = frame();
    lamp->object().setActive(false);
    const double background = measurePicture(frame()).meanLuma;
    // Unlit, the lamp is only a dark shape in the dark room.
    EXPECT_GT(measurePicture(on).meanLuma - background, 4 * (measurePicture(off).meanLuma - background));
}

}  // namespace
}  // namespace hm
