/*
 * Fills a scene with a furnished room from fixed measurements: boxes, named shapes, lights and
 * cameras. buildDemoRoom runs the RoomBuilder steps in turn; solid parts go through a Placer,
 * which makes one object with a MeshView per call, while lights and cameras go on objects made
 * directly in the scene. The steps share the wall constants and the DemoRoom record, where they
 * leave pointers for the caller. The minimap step reads pointers that the figure and player steps
 * stored, so it must follow both.
 */
#include "platform/render/DemoRoom.h"

#include <string>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshView.h"
#include "platform/render/SceneLighting.h"

namespace hm {

namespace {

// Makes mesh objects under one parent. With a null parent the positions are room coordinates; with
// a parent they and the angles are in its space, so the part follows when the parent moves or
// turns.
struct Placer {
    Scene& scene;
    Object* parent = nullptr;

    MeshView* add(const std::string& name, const std::string& shape, const Vec3& size,
                  const std::string& material, const Vec3& position, const Vec3& eulerDegrees = Vec3(0),
                  const Vec3& color = Vec3(1), bool isStatic = true, const char* layer = "Default") {
        Object* o = scene.createObject(name, parent);
        o->setLocalPosition(position);
        o->setLocalEulerDegrees(eulerDegrees);
        o->setLayer(layers::index(layer));
        auto* view = o->addComponent<MeshView>();
        view->meshName = shape;
        // The size goes to the view and not into the object's scale, so a child's offsets stay in
        // plain metres.
        view->size = size;
        view->material = material;
        view->color = color;
        view->isStatic = isStatic;
        return view;
    }
    // A wall box from one corner to another on the floor plan, floor to given height.
    MeshView* wall(const std::string& name, float x0, float z0, float x1, float z1, float bottom, float top,
                   const std::string& material = "wallpaper", const Vec3& color = Vec3(1)) {
        // Sorting the corners lets callers give them in either order. WallRight, from (2.5, -3) to
        // (2.65, 3) and 0 to 2.8 high, becomes a box of 0.15 x 2.8 x 6 centred at (2.575, 1.4, 0).
        Vec3 lo(std::min(x0, x1), bottom, std::min(z0, z1)), hi(std::max(x0, x1), top, std::max(z0, z1));
        return add(name, "box", hi - lo, material, (lo + hi) * 0.5f, Vec3(0), color, true, "Walls");
    }
};

// The room's steps, in the order it is built. Lengths in metres, angles in degrees.
struct RoomBuilder {
    // Must stay declared before the Placer member, whose initialiser reads it: members are
    // initialised in declaration order.
    Scene& scene;
    DemoRoom room{};
    Placer at{scene};
    // The room's walls, inside faces; the doorway in the left wall, the window in the back.
    static constexpr float height = 2.8f, t = 0.15f;
    // The origin is the middle of the floor, with right along +X and back along +Z, so the inside
    // measures 5 by 6 m. Walls are built outward from these faces by the thickness t.
    static constexpr float left = -2.5f, right = 2.5f, back = 3.0f, front = -3.0f;
    // doorZ is the middle of the opening, which therefore runs from z 0.55 to 1.45.
    static constexpr float doorZ = 1.0f, doorWidth = 0.9f, doorHeight = 2.05f;
    // windowX is the middle too: the opening runs from x 0.75 to 1.65 and from 0.9 to 2.1 m up.
    static constexpr float windowX = 1.2f, windowWidth = 0.9f, sill = 0.9f, windowTop = 2.1f;
    const Vec3 paper{1.0f, 0.95f, 0.9f}, ceiling{0.8f, 0.78f, 0.72f};
    const Vec3 trim{0.6f, 0.55f, 0.5f};  // skirting, rails, casings in dark wood

    // A faint blue ambient light and dark fog.
    void lighting() {
        auto* lighting = scene.createObject("Lighting")->addComponent<SceneLighting>();
        lighting->ambientColor = {0.03f, 0.034f, 0.05f};
        lighting->fogColor = {0.006f, 0.007f, 0.01f};
        lighting->fogDensity = 0.1f;
    }

    // Floor, ceiling, the corridor beyond the door.
    void shell() {
        // A box is placed by its centre, so a 0.1 m slab at y -0.05 has its top at exactly 0, the
        // level the furniture stands on. The extra 2 * t carries it under the walls. The ceiling
        // mirrors this, with its underside at height.
        at.add("Floor", "box", {right - left + 2 * t, 0.1f, back - front + 2 * t}, "wood_floor",
               {0, -0.05f, 0}, Vec3(0), Vec3(1), true, "Ground");
        at.add("Ceiling", "box", {right - left + 2 * t, 0.1f, back - front + 2 * t}, "plaster",
               {0, height + 0.05f, 0}, Vec3(0), ceiling, true, "Walls");
        // Centred at x -3.6 and z 0.5, the slab covers x -4.7 to -2.5 and z -2 to 3, the same
        // lines the three corridor walls below are given. Moving one means moving the others.
        at.add("CorridorFloor", "box", {2.2f, 0.1f, 5.0f}, "wood_floor", {-3.6f, -0.05f, 0.5f}, Vec3(0),
               Vec3(0.8f, 0.75f, 0.7f), true, "Ground");
        at.add("CorridorCeiling", "box", {2.2f, 0.1f, 5.0f}, "plaster", {-3.6f, height + 0.05f, 0.5f},
               Vec3(0), ceiling, true, "Walls");
        at.wall("CorridorFar", -4.7f - t, -2.0f, -4.7f, 3.0f, 0, height, "plaster", Vec3(0.7f, 0.66f, 0.6f));
        at.wall("CorridorEnd", -4.7f, 3.0f, left, 3.0f + t, 0, height, "plaster", Vec3(0.7f, 0.66f, 0.6f));
        at.wall("CorridorStart", -4.7f, -2.0f - t, left, -2.0f, 0, height, "plaster",
                Vec3(0.7f, 0.66f, 0.6f));

        // Walls: the left one has the doorway, the back one a window.
        at.wall("WallLeftA", left - t, front, left, doorZ - doorWidth * 0.5f, 0, height, "wallpaper", paper);
        // The opening is left out by splitting the wall: one piece on each side of it and a third
        // above, from doorHeight to the ceiling. All three use the door constants, so the hole
        // follows when those change.
        at.wall("WallLeftB", left - t, doorZ + doorWidth * 0.5f, left, back, 0, height, "wallpaper", paper);
        at.wall("WallLeftTop", left - t, doorZ - doorWidth * 0.5f, left, doorZ + doorWidth * 0.5f, doorHeight,
                height, "wallpaper", paper);
        at.wall("WallBackA", left - t, back, windowX - windowWidth * 0.5f, back + t, 0, height, "wallpaper",
                paper);
        at.wall("WallBackB", windowX + windowWidth * 0.5f, back, right + t, back + t, 0, height, "wallpaper",
                paper);
        // The window needs a fourth piece, since its wall also continues below the sill. The side
        // pieces run on by t past the room's inside faces to close the corners.
        at.wall("WallBackLow", windowX - windowWidth * 0.5f, back, windowX + windowWidth * 0.5f, back + t, 0,
                sill, "wallpaper", paper);
        at.wall("WallBackHigh", windowX - windowWidth * 0.5f, back, windowX + windowWidth * 0.5f, back + t,
                windowTop, height, "wallpaper", paper);
        at.wall("WallRight", right, front, right + t, back, 0, height, "wallpaper", paper);
        at.wall("WallFront", left - t, front - t, right + t, front, 0, height, "wallpaper", paper);
        // Skirting and a picture rail in dark wood.
        at.add("SkirtingRight", "box", {0.02f, 0.14f, back - front}, "wood", {right - 0.01f, 0.07f, 0},
               Vec3(0), trim);
        at.add("SkirtingFront", "box", {right - left, 0.14f, 0.02f}, "wood", {0, 0.07f, front + 0.01f},
               Vec3(0), trim);
        at.add("SkirtingBack", "box", {right - left, 0.14f, 0.02f}, "wood", {0, 0.07f, back - 0.01f}, Vec3(0),
               trim);
        // Half the rail's 0.025 m depth is 0.0125, so an offset of 0.012 sinks it half a
        // millimetre into the wall and leaves no gap. At 2.2 m it passes above the window, which
        // ends at 2.1.
        at.add("RailRight", "box", {0.025f, 0.04f, back - front}, "wood", {right - 0.012f, 2.2f, 0}, Vec3(0),
               trim);
        at.add("RailBack", "box", {right - left, 0.04f, 0.025f}, "wood", {0, 2.2f, back - 0.012f}, Vec3(0),
               trim);
    }

    // The doorway, its door standing ajar into the corridor.
    void doorway() {
        at.add("DoorFrame", "door_frame", {doorWidth, doorHeight, t}, "wood", {left - t * 0.5f, 0, doorZ},
               {0, 90, 0}, trim);
        Object* hinge = scene.createObject("DoorHinge");
        // The pivot sits at the low-z edge of the opening, at (-2.575, 0, 0.55), in the middle of
        // the wall's thickness. Turning this object swings the door, which hangs from it as a
        // child.
        hinge->setLocalPosition({left - t * 0.5f, 0, doorZ - doorWidth * 0.5f});
        hinge->setLocalEulerDegrees({0, -90 - 55, 0});  // closed at -90: the door's +X runs along the wall
        Placer inHinge{scene, hinge};
        // The leaf is 0.89 m wide and centred 0.45 m from the hinge, which leaves 5 mm free at
        // each side. It is not static, because the hinge can turn it.
        inHinge.add("Door", "door", {doorWidth - 0.01f, doorHeight - 0.01f, 0.045f}, "wood",
                    {doorWidth * 0.5f, 0, 0}, Vec3(0), Vec3(0.75f, 0.7f, 0.65f), false, "DoorMainLayer");
    }

    // The window: casing, a cracked pane, shards on the floor below, moonlight.
    void window() {
        at.add("WindowFrame", "door_frame", {windowWidth, windowTop - sill, t}, "wood",
               {windowX, sill, back + t * 0.5f}, Vec3(0), trim);
        // Centred 0.02 m below the sill height and 0.04 m thick, the board has its top flush with
        // the opening's lower edge. It reaches 0.13 m into the room, from z 3 to 2.87.
        at.add("WindowSill", "box", {windowWidth + 0.2f, 0.04f, 0.22f}, "wood",
               {windowX, sill - 0.02f, back - 0.02f}, Vec3(0), trim);
        at.add("Pane", "glass_pane", {windowWidth, windowTop - sill, 0.006f}, "glass",
               {windowX, sill, back + t * 0.5f}, Vec3(0), Vec3(0.8f, 0.9f, 1.0f), false, "Glass");
        for (int i = 0; i < 5; ++i) {
            float fi = float(i);
            // The index alone varies the shards, so every build gives the same ones. They go from
            // 0.12 x 0.07 m at x 0.9 to 0.072 x 0.11 m at x 1.5, within the window's width, and
            // alternate between z 2.65 and 2.4.
            at.add("Shard" + std::to_string(i), "glass_shard",
                   {0.12f - fi * 0.012f, 0.004f, 0.07f + fi * 0.01f}, "glass",
                   {windowX - 0.3f + fi * 0.15f, 0.002f, back - 0.35f - float(i % 2) * 0.25f},
                   {0, fi * 47, 0}, Vec3(1), false, "Shards");
        }
        Object* moon = scene.createObject("Moonlight");
        moon->setLocalPosition({windowX, 1.7f, back - 0.3f});
        auto* moonLight = moon->addComponent<Light>();
        moonLight->color = {0.35f, 0.45f, 0.75f};
        moonLight->intensity = 0.8f;
        moonLight->range = 4.5f;
    }

    // The bed with its head to the back wall, a bedside table and lamp.
    void furniture() {
        // Half the 2.1 m length is 1.05, so the offset of 1.08 leaves 3 cm between the bed and the
        // back wall.
        at.add("Bed", "bed", {1.4f, 1.05f, 2.1f}, "wood", {-1.3f, 0, back - 1.08f}, {0, 180, 0},
               Vec3(0.7f, 0.6f, 0.55f));
        at.add("Nightstand", "table", {0.45f, 0.55f, 0.4f}, "wood", {-0.2f, 0, back - 0.3f}, Vec3(0),
               Vec3(0.65f));
        auto* lampView = at.add("Lamp", "lamp", {0.3f, 0.5f, 0.3f}, "brass", {-0.2f, 0.55f, back - 0.3f});
        lampView->emissive = 0.7f;
        Object* bulb = scene.createObject("LampLight");
        // The lamp stands at 0.55, the nightstand's height, and its light 0.33 m further up,
        // inside the 0.5 m tall shape. The two objects are not linked, so moving the lamp means
        // moving the light as well.
        bulb->setLocalPosition({-0.2f, 0.55f + 0.33f, back - 0.3f});
        room.lamp = bulb->addComponent<Light>();
        room.lamp->intensity = 2.2f;
        room.lamp->range = 6.5f;
        // Below 0.3 the light only wavers and has no drop-outs: the intensity stays between 2.2 *
        // 0.925 = 2.035 and 2.2.
        room.lamp->flicker = 0.15f;

        // The wardrobe against the right wall, and the view out of it.
        at.add("Wardrobe", "wardrobe", {1.2f, 2.0f, 0.6f}, "wood", {right - 0.31f, 0, 0.6f}, {0, -90, 0},
               Vec3(0.55f, 0.5f, 0.45f));
        Object* hideEye = scene.createObject("WardrobeCamera");
        // With its 0.6 m depth turned across x, the wardrobe fills x 1.89 to 2.49, so the eye at
        // 2.2 is inside it. Yaw -90 looks out into the room. The camera is left unmarked, so the
        // player's camera has the screen until MakeCurrent is called here.
        hideEye->setLocalPosition({right - 0.3f, 1.5f, 0.6f});
        hideEye->setLocalEulerDegrees({4, -90, 0});
        room.wardrobeCamera = hideEye->addComponent<Camera>();
        room.wardrobeCamera->fieldOfView = 70;

        // A table with things on it, a chair knocked over, a rug, a chest with a padlock.
        at.add("Rug", "plane", {2.2f, 0, 1.6f}, "carpet", {0.2f, 0.004f, 0.0f}, {0, 8, 0}, Vec3(0.9f), true,
               "Ground");
        at.add("Table", "table", {1.1f, 0.76f, 0.65f}, "wood", {1.2f, 0, -1.9f}, {0, 5, 0},
               Vec3(0.7f, 0.62f, 0.55f));
        // Rolled by 90 degrees, the chair has its 0.45 m width upright; half of that, 0.225, rests
        // its lower side on the floor.
        at.add("Chair", "chair", {0.45f, 0.95f, 0.45f}, "wood", {0.2f, 0.225f, -1.2f}, {0, 35, 90},
               Vec3(0.7f, 0.62f, 0.55f));
        at.add("Chest", "chest", {0.9f, 0.55f, 0.5f}, "wood", {left + 0.3f, 0, -1.4f}, {0, 90, 0},
               Vec3(0.6f, 0.5f, 0.42f));
        // The chest's front is 0.25 m from its centre. At 0.27 the 0.03 m thick padlock hangs 5 mm
        // clear of it, so the faces don't coincide.
        at.add("Padlock", "padlock", {0.07f, 0.1f, 0.03f}, "brass", {left + 0.3f + 0.27f, 0.26f, -1.4f},
               {0, 90, 0}, Vec3(1), false, "LockLayer");
    }

    // The small things on the table and about the room, which the player can pick up.
    void items() {
        // Must equal the table's height in furniture(), or the things on it float or sink. The
        // vase uses 0.55 instead, because it stands on the nightstand.
        const float top = 0.76f;
        at.add("Key", "key", {0.026f, 0.004f, 0.08f}, "brass", {1.0f, top, -1.85f}, {0, 70, 0}, Vec3(1),
               false, "Items");
        at.add("Donut", "donut", {0.1f, 0.035f, 0.1f}, "icing", {1.35f, top, -1.75f}, Vec3(0), Vec3(1), false,
               "Items");
        at.add("Bottle", "bottle", {0.08f, 0.3f, 0.08f}, "glass", {1.55f, top, -2.0f}, Vec3(0),
               Vec3(0.5f, 0.8f, 0.55f), false, "Items");
        at.add("Can", "can", {0.066f, 0.12f, 0.066f}, "metal", {0.8f, top, -2.05f}, Vec3(0), Vec3(1), false,
               "Items");
        at.add("Vase", "vase", {0.18f, 0.32f, 0.18f}, "ceramic", {-0.08f, 0.55f, back - 0.22f}, Vec3(0),
               Vec3(0.55f, 0.6f, 0.8f), false, "Items");
        at.add("BookA", "book", {0.16f, 0.23f, 0.04f}, "leather", {1.9f, 0.02f, -0.6f}, {0, 20, 90},
               Vec3(0.6f, 0.2f, 0.15f), false, "Items");
        at.add("BookB", "book", {0.15f, 0.21f, 0.035f}, "leather", {1.92f, 0.06f, -0.62f}, {0, -10, 90},
               Vec3(0.2f, 0.3f, 0.2f), false, "Items");
        at.add("LootBag", "loot_bag", {0.38f, 0.42f, 0.36f}, "fabric", {left + 0.45f, 0, -2.3f}, {0, 30, 0},
               Vec3(0.75f, 0.6f, 0.4f), false, "Items");
    }

    // Something tall in the corridor, head tilted, arms hanging to its knees.
    void figure() {
        Object* figure = scene.createObject("Figure");
        figure->setLocalPosition({-3.6f, 0, 1.5f});
        figure->setLocalEulerDegrees({0, 100, 0});
        figure->setLayer(layers::index("Enemy"));
        room.figure = figure;
        // The body parts are placed in the figure's own space, with y 0 at its feet, so moving or
        // turning the one root object carries them all.
        Placer body{scene, figure};
        const Vec3 skin(0.8f, 0.8f, 0.76f);
        body.add("Torso", "figure_torso", {0.42f, 0.78f, 0.24f}, "skin", {0, 1.22f, 0}, {9, 0, 0}, skin,
                 false, "Enemy");
        auto* head = body.add("Head", "figure_head", {0.25f, 0.36f, 0.27f}, "skin", {0.02f, 1.93f, 0.14f},
                              {18, 0, 16}, skin, false, "Enemy");
        head->emissive = 0.5f;
        body.add("ArmLeft", "figure_limb", {0.09f, 1.2f, 0.09f}, "skin", {-0.25f, 1.88f, 0.1f}, {-14, 0, -6},
                 skin, false, "Enemy");
        body.add("ArmRight", "figure_limb", {0.09f, 1.2f, 0.09f}, "skin", {0.25f, 1.88f, 0.12f}, {-30, 0, 8},
                 skin, false, "Enemy");
        // A limb hangs down from its position: 1.25 m long and starting 1.25 m up, the leg just
        // reaches the floor. Change both numbers together.
        body.add("LegLeft", "figure_limb", {0.12f, 1.25f, 0.12f}, "skin", {-0.1f, 1.25f, 0}, {0, 0, -2}, skin,
                 false, "Enemy");
        body.add("LegRight", "figure_limb", {0.12f, 1.25f, 0.12f}, "skin", {0.1f, 1.25f, 0}, {0, 0, 2}, skin,
                 false, "Enemy");
        // A failing bulb down the corridor throws a sick light behind it.
        Object* corridorBulb = scene.createObject("CorridorLight");
        corridorBulb->setLocalPosition({-3.8f, 2.6f, 2.6f});
        auto* sick = corridorBulb->addComponent<Light>();
        sick->color = {0.55f, 0.6f, 0.4f};
        sick->intensity = 1.4f;
        sick->range = 5;
        // Above 0.3 the drop-outs apply: the light wavers between 0.98 and 1.4 and now and then
        // falls to 0.15 of that.
        sick->flicker = 0.6f;
    }

    // The player by the front wall with the torch on, looking across the room at the door.
    void player() {
        Object* player = scene.createObject("PlayerCamera");
        player->setLocalPosition({1.1f, 1.6f, -2.4f});
        player->setLocalEulerDegrees({6, -28, 0});
        room.playerCamera = player->addComponent<Camera>();
        room.playerCamera->isCurrent = true;
        room.playerCamera->fieldOfView = 65;
        Object* torch = scene.createObject("Torch", player);
        torch->setLocalPosition({0.18f, -0.2f, 0.1f});
        // As a child of the camera the torch follows the view. It sits 0.18 m to the right and 0.2
        // m below, and the turn of -6 degrees brings its beam to the middle of the view about 1.8
        // m ahead.
        torch->setLocalEulerDegrees({-2, -6, 0});
        room.torch = torch->addComponent<Light>();
        room.torch->kind = "spot";
        room.torch->color = {1.0f, 0.92f, 0.78f};
        room.torch->intensity = 3.5f;
        room.torch->range = 14;
        room.torch->spotAngle = 44;
    }

    // The minimap: an orthographic camera under the ceiling looking down, and markers only it sees.
    void minimap() {
        Object* mapEye = scene.createObject("MinimapCamera");
        // At 2.7 m the eye is just under the ceiling, which is thus behind it and out of the
        // picture. An orthographic size of 4 on the square default texture shows x -4.8 to 3.2 and
        // z -3.7 to 4.3, the room and the corridor.
        mapEye->setLocalPosition({-0.8f, height - 0.1f, 0.3f});
        mapEye->setLocalEulerDegrees({90, 0, 0});
        room.minimapCamera = mapEye->addComponent<Camera>();
        room.minimapCamera->orthographic = true;
        room.minimapCamera->orthographicSize = 4;
        room.minimapCamera->nearClip = 0.05f;
        room.minimapCamera->farClip = 4;
        room.minimapCamera->renderToTexture = true;
        room.minimapCamera->textureName = "minimap";
        // The default mask leaves out the "Minimap" layer, so without this the markers below would
        // not be drawn here.
        room.minimapCamera->cullingMask = -1;
        Placer markers{scene, &room.playerCamera->object()};
        auto* you = markers.add("PlayerMarker", "cylinder", {0.45f, 0.02f, 0.45f}, "plaster", {0, 0.6f, 0},
                                Vec3(0), Vec3(0.3f, 1.0f, 0.4f), false, "Minimap");
        you->emissive = 1;
        Placer enemyMarkers{scene, room.figure};
        // Markers must stay below 2.65 m, where the near plane cuts. At 2.4 this one also clears
        // the head, so the figure does not cover it from above.
        auto* it = enemyMarkers.add("EnemyMarker", "cylinder", {0.5f, 0.02f, 0.5f}, "plaster", {0, 2.4f, 0},
                                    Vec3(0), Vec3(1.0f, 0.15f, 0.1f), false, "Minimap");
        it->emissive = 1;
    }
};

}  // namespace

DemoRoom buildDemoRoom(Scene& scene) {
    RoomBuilder builder{scene, {}};
    builder.lighting();
    builder.shell();
    builder.doorway();
    builder.window();
    builder.furniture();
    builder.items();
    builder.figure();
    builder.player();
    builder.minimap();
    // Only plain pointers are copied out; the builder goes away, while the objects it made stay in
    // the scene.
    return builder.room;
}

}  // namespace hm
