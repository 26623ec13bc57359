#include <gtest/gtest.h>

#include "tests/world/WorldFixture.h"

namespace hm::test {
namespace {

// The enemy's mesh on the fixture's house with things standing on its ground floor: which of them
// the mesh goes round, and which it leaves to physics or to the enemy's door trigger.
class FurnitureNavTest : public WorldFixture {
  protected:
    const NavMesh* builtMesh() {
        NavSurface* surface = findNavSurface(*engine.scene());
        return surface ? surface->mesh() : nullptr;
    }
    // True when any point of the path lies inside the footprint (centre, half sizes along the
    // world axes) seen from above.
    static bool crosses(const std::vector<Vec3>& corners, const Vec3& centre, float halfX, float halfZ) {
        for (size_t i = 0; i + 1 < corners.size(); ++i) {
            for (int s = 0; s <= 100; ++s) {
                const Vec3 p = glm::mix(corners[i], corners[i + 1], s / 100.0f);
                if (std::abs(p.x - centre.x) < halfX && std::abs(p.z - centre.z) < halfZ) return true;
            }
        }
        return false;
    }
};

TEST_F(FurnitureNavTest, APathGoesRoundAWardrobeTurnedAcrossIt) {
    // Turned a quarter by its parent, the 1.1 m wide wardrobe stands across the line from A to B.
    const Vec3 at(0, 0, -8), a(-3, 0, -8), b(3, 0, -8);
    load([&](Scene& s) {
        house(s);
        Object* corner = s.createObject("BedroomFurnishing");
        corner->setLocalPosition(at);
        corner->setLocalEulerDegrees(Vec3(0, 90, 0));
        solidBox(s, "Wardrobe", Vec3(0, 1, 0), Vec3(1.1f, 2, 0.6f), "Furniture", corner);
    });
    const NavMesh* mesh = builtMesh();
    ASSERT_NE(mesh, nullptr);
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh->findPath(a, b, corners));
    EXPECT_GT(corners.size(), 2u);
    EXPECT_FALSE(crosses(corners, at, 0.3f, 0.55f));
    // The floor beside it and along its turned length is off the mesh, the floor past its ends on.
    EXPECT_FALSE(mesh->isOnMesh(at + Vec3(0, 0, 0.5f)));
    EXPECT_TRUE(mesh->isOnMesh(at + Vec3(0.7f, 0, 0)));
}

TEST_F(FurnitureNavTest, AShutDoorBetweenTwoRoomsLeavesThePathThroughItsDoorway) {
    // A wall along x = 0 with a 1 m doorway at z 0..1, its leaf shut in it.
    load([&](Scene& s) {
        Object* root = house(s);
        auto* soup = root->getComponent<StaticGeometry>();
        appendBox(soup->vertices, soup->indices, Vec3(0, 1.3f, -10), Vec3(0.075f, 1.3f, 10));
        appendBox(soup->vertices, soup->indices, Vec3(0, 1.3f, 10.5f), Vec3(0.075f, 1.3f, 9.5f));
        Object* leaf = solidBox(s, "Door", Vec3(0, 1.04f, 0.5f), Vec3(0.045f, 2.08f, 0.98f), "DoorMainLayer");
        leaf->setTag("Door");
        Object* doorway = solidBox(s, "Doorway", Vec3(0, 1.05f, 0.5f), Vec3(2, 2.1f, 1.3f), "Triggers");
        doorway->getComponent<BoxCollider>()->isTrigger = true;
    });
    const NavMesh* mesh = builtMesh();
    ASSERT_NE(mesh, nullptr);
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh->findPath(Vec3(-3, 0, -2), Vec3(3, 0, -2), corners));
    bool throughDoorway = false;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const Vec3 &p = corners[i], &q = corners[i + 1];
        if ((p.x < 0) != (q.x < 0)) {
            const float z = glm::mix(p.z, q.z, -p.x / (q.x - p.x));
            throughDoorway = throughDoorway || (z > 0 && z < 1);
        }
    }
    EXPECT_TRUE(throughDoorway);
}

// One scene with a 1.2 x 1 x 1.2 m block at each spot; only solid furniture that nothing moves
// takes the floor under it off the mesh.
TEST_F(FurnitureNavTest, OnlySolidStaticFurnitureIsAnObstacle) {
    struct Case {
        const char* what;
        const char* layer;
        bool trigger;
        bool body;
        bool active;
        bool sphere;
        bool blocks;
    };
    const Case cases[] = {
        {"a table", "Furniture", false, false, true, false, true},
        {"a round piece by its bounds", "Furniture", false, false, true, true, true},
        {"a bed's hiding zone", "Furniture", true, false, true, false, false},
        {"furniture a body moves", "Furniture", false, true, true, false, false},
        {"furniture hidden at the start", "Furniture", false, false, false, false, false},
        {"a door leaf", "DoorMainLayer", false, false, true, false, false},
        {"a loose item", "Items", false, true, true, false, false},
        {"a pane of glass", "Glass", false, false, true, false, false},
        {"the garden's ground", "Ground", false, false, true, false, false},
    };
    auto spot = [](int i) { return Vec3(-15.0f + 3.0f * float(i), 0, -8); };
    load([&](Scene& s) {
        house(s);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case& c = cases[i];
            Object* o = s.createObject(c.what);
            o->setLocalPosition(spot(i));
            o->setLayer(layers::index(c.layer));
            Collider* collider = nullptr;
            if (c.sphere) {
                auto* sphere = o->addComponent<SphereCollider>();
                sphere->radius = 0.5f;
                collider = sphere;
            } else {
                auto* box = o->addComponent<BoxCollider>();
                box->size = Vec3(1.2f, 1, 1.2f);
                collider = box;
            }
            collider->center = Vec3(0, 0.5f, 0);
            collider->isTrigger = c.trigger;
            if (c.body) o->addComponent<RigidBody>()->isKinematic = true;
            o->setActive(c.active);
        }
    });
    const NavMesh* mesh = builtMesh();
    ASSERT_NE(mesh, nullptr);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(mesh->isOnMesh(spot(i)), !cases[i].blocks) << cases[i].what;
        EXPECT_TRUE(mesh->isOnMesh(spot(i) + Vec3(0, 0, 1.2f))) << cases[i].what;
    }
}

}  // namespace
}  // namespace hm::test
