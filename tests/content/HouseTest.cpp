#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "content/HousePlan.h"
#include "content/StaticGeometry.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshView.h"
#include "tests/content/ContentTestSupport.h"
#include "world/DoorContrScript.h"

namespace hm::content_test {
namespace {

// Two storeys: a hall and a kitchen with a doorway between them and a window in the hall, a
// landing above with a slanted wall and a hole in its floor, a back door out of the kitchen, and a
// flight of stairs along +X from the hall up to the landing.
constexpr const char* kTwoStoreys = R"(
[house]
floor_zone = { tag = "FloorZone", storey_field = "ContentMarker.floorNumber" }

[[house.storey]]
floor = 0
height = 2.7
rooms = [
  { name = "Hall", rect = [0, 0, 6, 4] },
  { name = "Kitchen", rect = [6, 0, 10, 4] },
]
doors = [[6, 2], [10, 3]]
windows = [{ at = [3, 0], width = 1.2 }]

[[house.storey]]
floor = 3
height = 2.7
rooms = [{ name = "Landing", rect = [0, 0, 10, 4] }]
walls = [{ path = [[0, 1], [1, 0]] }]   # slanted across the landing's corner
openings = [[8, 2.5, 9, 3.5]]           # a hole down into the kitchen

[[house.stairs]]
from = 1
to = 2
foot = [1.2, 3]
direction = "+x"
width = 1.0
)";

// The flight: 3 m in risers near 0.18 m gives 17, so 16 step blocks of 0.28 m from x = 1.2.
constexpr int kRisers = 17;
constexpr float kRiser = 3.0f / kRisers;

using House = ContentFolder;

TEST(HousePieces, UprightFacesBuriedInAnotherSolidAreLeftOut) {
    // Wall A runs along X and ends inside wall B, which runs along Z; a floor slab under both.
    const HousePiece a{PieceKind::Wall, {2.05f, 1.3f, 0}, {4.1f, 2.6f, 0.2f}, 0};
    const HousePiece b{PieceKind::Wall, {4.1f, 1.3f, 1.4f}, {0.2f, 2.6f, 3.0f}, 0};
    const HousePiece shortB{PieceKind::Wall, {4.1f, 1.3f, 1.5f}, {0.2f, 2.6f, 2.8f}, 0};  // misses A's end
    const HousePiece turnedB{PieceKind::Wall, {4.1f, 1.3f, 1.4f}, {3.0f, 2.6f, 0.2f}, 1.5707964f};
    const HousePiece slab{PieceKind::Floor, {2, -0.1f, 1}, {6, 0.2f, 4}, 0};
    const HousePiece skirting{PieceKind::Skirting, {2.05f, 1.3f, 0}, {4.1f, 2.6f, 0.2f}, 0};
    struct Case {
        const char* what;
        std::vector<const HousePiece*> others;
        size_t faces;
    };
    const Case cases[] = {
        {"alone", {}, 6},
        {"its end in the other wall; its foot in the slab stays", {&b, &slab}, 5},
        {"the same wall turned a quarter", {&turnedB, &slab}, 5},
        {"the other wall reaching only part of its end", {&shortB, &slab}, 6},
        {"a skirting board hides nothing", {&skirting}, 6},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        appendPieceFaces(a, mesh, c.others);
        EXPECT_EQ(mesh.indices.size() / 6, c.faces) << c.what;
    }
}

TEST_F(House, IsMadeOfMergedViewsCollidersStairsAndFloorZones) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", kTwoStoreys)) << diagnostics.joined();
    Object* house = scene.find("House");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(componentOf<StaticGeometry>(house), nullptr);
    EXPECT_GT(componentOf<StaticGeometry>(house)->triangleCount(), 100u);

    const std::pair<const char*, const char*> views[] = {
        {"Storey1/Walls", "wallpaper"}, {"Storey1/Skirting", "wood"},   {"Storey1/Floor", "wood_floor"},
        {"Storey1/Ceiling", "plaster"}, {"Storey2/Walls", "wallpaper"}, {"Stairs1", "wood"}};
    for (auto [path, material] : views) {
        auto* view = componentOf<MeshView>(house->findPath(path));
        ASSERT_NE(view, nullptr) << path;
        EXPECT_EQ(view->material, material) << path;
        EXPECT_TRUE(view->isStatic);
        ASSERT_NE(view->mesh(), nullptr);
        EXPECT_FALSE(view->mesh()->indices.empty());
    }

    // One box per step, each a riser higher than the last, the last a riser below the landing.
    Object* stairs = house->findChild("Stairs1");
    std::vector<float> tops;
    for (size_t i = 0; i < stairs->childCount(); ++i) {
        Object* step = stairs->child(i);
        if (step->name() != "Step") continue;
        auto* box = componentOf<BoxCollider>(step);
        ASSERT_NE(box, nullptr);
        tops.push_back(step->localPosition().y + box->size.y * 0.5f);
        EXPECT_NEAR(box->size.x, 0.28f, 1e-5);
        EXPECT_NEAR(box->size.z, 1.0f, 1e-5);
    }
    ASSERT_EQ(tops.size(), size_t(kRisers - 1));
    for (size_t i = 0; i < tops.size(); ++i) EXPECT_NEAR(tops[i], kRiser * float(i + 1), 1e-4);

    for (int n : {1, 2}) {
        Object* zone = house->findChild("FloorZone" + std::to_string(n));
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->tag(), "FloorZone");
        auto* box = componentOf<BoxCollider>(zone);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        auto* marker = componentOf<Marker>(zone);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->floorNumber, n);
        // Covers the storey from its floor to its ceiling and no more.
        float floor = n == 1 ? 0.0f : 3.0f;
        EXPECT_LE(zone->position().y - box->size.y * 0.5f, floor);
        EXPECT_NEAR(zone->position().y + box->size.y * 0.5f, floor + 2.7f, 1e-4);
        EXPECT_NEAR(box->size.x, 10, 1e-4);
        EXPECT_NEAR(box->size.z, 4, 1e-4);
    }
}

// The storey above starts 0.5 m over the walls' tops: the hollow above the ceiling shows in the
// well, and is closed there by pieces that are only looks, so what the enemy walks is unchanged.
TEST_F(House, TheHollowBetweenStoreysIsClosedRoundTheWellForTheEyeOnly) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[house]
[[house.storey]]
floor = 0
height = 2.7
rooms = [{ name = "Hall", rect = [0, 0, 8, 4] }]
[[house.storey]]
floor = 3.4
height = 2.7
rooms = [{ name = "Landing", rect = [0, 0, 8, 4] }]
[[house.stairs]]
from = 1
to = 2
foot = [1.2, 3.3]
direction = "+x"
width = 1.0
)")) << diagnostics.joined();
    Object* house = scene.find("House");
    ASSERT_NE(house, nullptr);
    for (auto [path, material] : {std::pair{"Storey1/Band", "wallpaper"}, std::pair{"Storey1/Fill", "plaster"}}) {
        Object* o = house->findPath(path);
        ASSERT_NE(o, nullptr) << path;
        EXPECT_EQ(o->layer(), layers::index("IgnoreRaycast")) << path;
        auto* view = componentOf<MeshView>(o);
        ASSERT_NE(view, nullptr) << path;
        EXPECT_EQ(view->material, material) << path;
        ASSERT_FALSE(view->mesh()->vertices.empty()) << path;
        for (const Vertex& v : view->mesh()->vertices) {
            EXPECT_GE(v.position.y, 2.7f - 1e-4f) << path << ": from the walls' top";
            EXPECT_LE(v.position.y, 3.2f + 1e-4f) << path << ": to the slab above";
        }
    }
    EXPECT_EQ(house->findPath("Storey2/Band"), nullptr) << "nothing over the top storey";
    EXPECT_EQ(house->findPath("Storey2/Fill"), nullptr);

    // No collider for them, and the navigation soup holds the colliders' boxes and nothing else.
    std::vector<BoxCollider*> boxes;
    house->getComponentsInChildren<BoxCollider>(boxes);
    size_t solid = 0;
    for (auto* box : boxes) {
        solid += box->isTrigger ? 0 : 1;
        EXPECT_NE(box->object().name(), "Band");
        EXPECT_NE(box->object().name(), "Fill");
    }
    EXPECT_EQ(componentOf<StaticGeometry>(house)->triangleCount(), solid * 12);
}

// Doors and panes come from their gaps: the plan says where, the builder puts them there.
TEST_F(House, ADoorwayPutsItsDoorInTheGapSwingingIntoItsRoomAndAWindowItsPaneOnTheSill) {
    write("templates/door.toml", R"(
name = "Doorway"
[[child]]
name = "Door"
position = [-0.49, 0, 0]
[child.DoorContrScript]
)");
    write("templates/padlock.toml", "name = \"Padlock\"\n");
    write("templates/pane.toml", "name = \"Pane\"\n");
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[house]
[[house.storey]]
floor = 0
height = 2.7
rooms = [
  { name = "Hall", rect = [0, 0, 6, 4] },
  { name = "Kitchen", rect = [6, 0, 10, 4] },
]
doors = [
  { at = [6, 2], door = "KitchenDoor", into = "Kitchen" },
  { at = [3, 4], door = "BackDoor", into = "Hall", locked = true },
  { at = [10, 3], door = "YardDoor", into = "Kitchen", padlock = "Kitchen" },
  { at = [3, 0], door = "FrontDoor", into = "Hall", padlock = "Hall", template = "door" },
  { at = [6, 3.4], door = "PantryDoor", into = "Kitchen", padlock = "Hall" },
  [8, 4],
]
windows = [{ at = [0, 2], width = 1.2, sill = 1.0, glass = "pane" }, { at = [8, 0] }]
)")) << diagnostics.joined();
    struct Case {
        const char* name;
        Vec3 at;
        Vec3 swing;  // the way the leaf opens: the door's own -Z
        bool unlocked;
        int padlock;  // on the face it swings towards (1), the other face (-1), none (0)
    };
    const Case cases[] = {
        {"KitchenDoor", {6, 0, 2}, {1, 0, 0}, true, 0},
        {"BackDoor", {3, 0, 4}, {0, 0, -1}, false, 0},
        {"YardDoor", {10, 0, 3}, {-1, 0, 0}, false, 1},
        {"FrontDoor", {3, 0, 0}, {0, 0, 1}, false, 1},
        {"PantryDoor", {6, 0, 3.4f}, {1, 0, 0}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* door = scene.find(c.name);
        ASSERT_NE(door, nullptr);
        EXPECT_LT(glm::distance(door->position(), c.at), 1e-4f);
        EXPECT_LT(glm::distance(-door->forward(), c.swing), 1e-4f);
        Object* leaf = door->findChild("Door");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(componentOf<DoorContrScript>(leaf)->isUnlocked, c.unlocked);
        Object* padlock = leaf->findChild("Padlock");
        ASSERT_EQ(padlock != nullptr, c.padlock != 0);
        if (!padlock) continue;
        EXPECT_GT(glm::dot(padlock->position() - c.at, c.swing) * float(c.padlock), 0.0f)
            << "on the named room's face";
        EXPECT_NEAR(padlock->position().y, 1.0f, 1e-4);
    }
    EXPECT_EQ(scene.findAll("Doorway").size(), 0u) << "every door took its doorway's name";
    auto panes = scene.findAll("Pane");
    ASSERT_EQ(panes.size(), 1u) << "only the window that names its glass has a pane";
    EXPECT_LT(glm::distance(panes[0]->position(), Vec3(0, 1.0f, 2)), 1e-4f);
    EXPECT_NEAR(std::abs(panes[0]->right().z), 1.0f, 1e-4f) << "across the window, along its wall";
}

// A walker for the mover test: walks along +X under gravity, notes the triggers it enters.
struct Walker : Component {
    float speed = 1.5f;
    float fall = 0;
    std::vector<std::string> entered;
    void onPhysicsStep() override {
        auto* mover = object().getComponent<CapsuleMover>();
        float dt = engine().clock().fixedDeltaTime();
        fall = mover->isGrounded() ? -1.0f : fall - 9.81f * dt;
        mover->move(Vec3(speed * dt, fall * dt, 0));
    }
    void onTriggerEnter(Collider& other) override { entered.push_back(other.object().name()); }
};

class LoadedHouse : public House {
  protected:
    void SetUp() override {
        House::SetUp();
        write("scenes/Test.toml", kTwoStoreys);
        builder = std::make_unique<SceneBuilder>(root());
        engine = std::make_unique<Engine>();
        physics = std::make_unique<PhysicsWorld>(*engine);
        engine->setBuildList({"Test"});
        engine->setSceneFactory(builder->factory());
        std::string error;
        ASSERT_TRUE(engine->loadSceneNow("Test", &error)) << error;
        engine->runFrame(1.0 / 50);
    }
    void TearDown() override {
        physics.reset();
        engine.reset();
        House::TearDown();
    }
    std::unique_ptr<SceneBuilder> builder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<PhysicsWorld> physics;
};

struct RayCase {
    const char* what;
    Vec3 origin, direction;
    float distance;       // < 0: nothing within 6 m
    const char* hitName;  // the collider object's name
};

TEST_F(LoadedHouse, RaysFindWallsOpeningsFloorsCeilingsAndSteps) {
    const RayCase cases[] = {
        {"hall's south wall", {1.5f, 1.2f, 1.5f}, {0, 0, -1}, 1.425f, "Wall"},
        {"through the window", {3, 1.2f, 1.5f}, {0, 0, -1}, -1, ""},
        {"window sill", {3, 0.5f, 1.5f}, {0, 0, -1}, 1.425f, "Wall"},
        {"window lintel", {3, 2.3f, 1.5f}, {0, 0, -1}, 1.425f, "Wall"},
        {"wall beside the doorway", {4, 1.2f, 1}, {1, 0, 0}, 1.925f, "Wall"},
        {"through the doorway to the kitchen's far wall", {4, 1.2f, 2}, {1, 0, 0}, 5.925f, "Wall"},
        {"doorway lintel", {4, 2.4f, 2}, {1, 0, 0}, 1.925f, "Wall"},
        {"kitchen ceiling", {8, 1, 2}, {0, 1, 0}, 1.7f, "Ceiling"},
        {"kitchen floor", {8, 1, 2}, {0, -1, 0}, 1.0f, "Floor"},
        {"threshold of the back door, outside the kitchen", {10.05f, 1, 3}, {0, -1, 0}, 1.0f, "Threshold"},
        {"landing floor", {8, 4, 2}, {0, -1, 0}, 1.0f, "Floor"},
        {"down the stairwell to the ninth step",
         {1.2f + 0.28f * 8.5f, 4, 3},
         {0, -1, 0},
         4 - 9 * kRiser,
         "Step"},
        {"hall ceiling beside the stairwell", {3, 1, 2}, {0, 1, 0}, 1.7f, "Ceiling"},
        {"railing along the stairwell, a margin off the steps", {3, 3.5f, 2}, {0, 0, 1}, 0.3f, "Railing"},
        // The slanted wall's face is half its thickness off the line x + z = 1, along (1, 1) / sqrt 2.
        {"slanted wall", {1.5f, 4, 0.5f}, {-1, 0, 0}, 1.0f - 0.075f * std::sqrt(2.0f), "Wall"},
        {"through the hole in the landing to the kitchen floor", {8.5f, 4, 3}, {0, -1, 0}, 4.0f, "Floor"},
    };
    for (auto& c : cases) {
        auto hit = physics->raycast(c.origin, c.direction, 6.0f);
        if (c.distance < 0) {
            EXPECT_FALSE(hit.has_value()) << c.what << " hit " << hit->object->name();
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 0.01f) << c.what;
        EXPECT_EQ(hit->object->name(), c.hitName) << c.what;
    }
}

TEST_F(LoadedHouse, AMoverWalksUpTheStairsIntoTheNextFloorZone) {
    Object* body = engine->scene()->createObject("Walker");
    body->setPosition({0.7f, 0.95f, 3});
    body->addComponent<CapsuleMover>();
    auto* walker = body->addComponent<Walker>();
    for (int frame = 0; frame < 50 * 5 && body->position().x < 7; ++frame) engine->runFrame(1.0 / 50);
    EXPECT_GT(body->position().x, 6.5f);
    // Standing on the landing: the capsule's centre half its height above the upper floor.
    EXPECT_NEAR(body->position().y, 3 + 0.9f, 0.1f);
    EXPECT_NE(std::find(walker->entered.begin(), walker->entered.end(), "FloorZone1"), walker->entered.end());
    EXPECT_NE(std::find(walker->entered.begin(), walker->entered.end(), "FloorZone2"), walker->entered.end());
}

TEST_F(LoadedHouse, TheNavigationMeshFromItsGeometryLeadsUpstairsByTheStairs) {
    auto* geometry = componentOf<StaticGeometry>(engine->scene()->find("House"));
    ASSERT_NE(geometry, nullptr);
    NavMesh mesh;
    ASSERT_TRUE(mesh.build(geometry->vertices, geometry->indices)) << mesh.error();
    std::vector<Vec3> corners;
    // From the kitchen to the far end of the landing above it.
    ASSERT_TRUE(mesh.findPath({8.5f, 0, 1}, {8.5f, 3, 1}, corners));
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(glm::distance(corners.back(), Vec3(8.5f, 3, 1)), 0, 0.2f);
    // It goes through the doorway and back to the foot of the flight at x = 1.2.
    float lowestX = 1e9f;
    for (auto& c : corners) lowestX = std::min(lowestX, c.x);
    EXPECT_LT(lowestX, 2.0f);
}

}  // namespace
}  // namespace hm::content_test
