#include <gtest/gtest.h>

#include "tests/world/WorldFixture.h"
#include "world/CurFloorScript.h"

namespace hm::test {
namespace {

class FloorZoneTest : public WorldFixture {
  protected:
    static CurFloorScript* zone(Scene& s, int floor, const Vec3& center, const Vec3& size) {
        Object* o = s.createObject("Floor" + std::to_string(floor) + "Zone");
        o->setLayer(layers::index("Triggers"));
        o->setLocalPosition(center);
        auto* volume = o->addComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = size;
        auto* z = o->addComponent<CurFloorScript>();
        z->floorNumber = floor;
        return z;
    }
};

TEST_F(FloorZoneTest, ZonesTheLevelStartsInCountAndTheLastZoneEnteredDecides) {
    EnemyParts e;
    PlayerParts p;
    load([&](Scene& s) {
        house(s);
        zone(s, 2, Vec3(0, 1, 0), Vec3(4, 2, 4));      // around the player's start
        zone(s, 3, Vec3(10, 1, 0), Vec3(4, 2, 4));     // around the enemy's start
        zone(s, 1, Vec3(-10, 1, -10), Vec3(4, 2, 4));  // nobody inside
        e = enemy(s, Vec3(10, 0, 0));
        p = player(s, Vec3(0, 0, 0));
        e.control->sightRange = 3;
    });
    frames(3);
    EXPECT_EQ(PlayerFloor, 2);
    EXPECT_EQ(e.control->floorNumber, 3);
    // The enemy is above the player.
    EXPECT_TRUE(e.above->activeSelf());
    EXPECT_FALSE(e.below->activeSelf());

    // Out of every zone: the numbers stay.
    p.object->setPosition(Vec3(-5, 0, 10));
    frames(3);
    EXPECT_EQ(PlayerFloor, 2);

    // Into the floor-1 zone, then out again.
    p.object->setPosition(Vec3(-10, 0, -10));
    frames(3);
    EXPECT_EQ(PlayerFloor, 1);
    p.object->setPosition(Vec3(-5, 0, 10));
    frames(3);
    EXPECT_EQ(PlayerFloor, 1);
    EXPECT_EQ(e.control->floorNumber, 3);
}

TEST_F(FloorZoneTest, ThePlayersFloorCarriesIntoTheNextLevel) {
    EnemyParts e;
    bool secondLevel = false;
    load([&](Scene& s) {
        house(s);
        if (!secondLevel) zone(s, 2, Vec3(0, 1, 0), Vec3(4, 2, 4));
        e = enemy(s, Vec3(10, 0, 0));
        player(s, Vec3(0, 0, 0));
        e.control->sightRange = 3;
    });
    frames(3);
    ASSERT_EQ(PlayerFloor, 2);

    secondLevel = true;
    ASSERT_TRUE(engine.loadScene("2"));
    frames(3);
    ASSERT_EQ(engine.activeSceneName(), "2");
    EXPECT_EQ(PlayerFloor, 2);
    EXPECT_EQ(e.control->floorNumber, 1);
    // Compared with floor 2 until the player enters a zone: the enemy is below.
    EXPECT_TRUE(e.below->activeSelf());
    EXPECT_FALSE(e.above->activeSelf());
}

}  // namespace
}  // namespace hm::test
