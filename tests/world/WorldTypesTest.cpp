/*
 * Checks that the registry lets data reach components by text alone: look up a type, create it,
 * set its fields or call its operations. Both tests register the world types themselves, so either
 * can run alone, and registering twice in one process must do no harm.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "world/DoorContrScript.h"
#include "world/EnemyControl.h"
#include "world/WorldTypes.h"

namespace hm {
namespace {

// Scene data sets fields by their registered names; these are the ones levels write.
TEST(WorldTypesTest, SceneDataSetsTheEnemysFieldsByName) {
    registerWorldTypes(Registry::global());
    const TypeInfo* type = Registry::global().find("EnemyControl");
    ASSERT_NE(type, nullptr);
    // The component is made without an object or a scene, so what follows exercises field access
    // and nothing else.
    std::unique_ptr<Component> made = type->create();
    auto& enemy = dynamic_cast<EnemyControl&>(*made);
    Object a("A"), b("B");
    std::string error;

    ASSERT_TRUE(type->field("waypoints")->set(enemy, Value(std::vector<Object*>{&a, &b}), error)) << error;
    EXPECT_EQ(enemy.waypoints, (std::vector<Object*>{&a, &b}));
    // A whole number must be accepted for a float field: 12 becomes 12.0f.
    ASSERT_TRUE(type->field("sightRange")->set(enemy, Value(12), error));
    EXPECT_FLOAT_EQ(enemy.sightRange, 12.0f);
    ASSERT_TRUE(type->field("floorNumber")->set(enemy, Value(3), error));
    EXPECT_EQ(enemy.floorNumber, 3);

    const FieldInfo* gate = type->field("gateIgnoreLayers");
    ASSERT_NE(gate, nullptr);
    // The field stores a bit mask but is written and read as layer names, so get() has to turn the
    // bits back into the same list.
    EXPECT_EQ(gate->kind, FieldKind::TextList);
    ASSERT_TRUE(gate->set(enemy, Value(std::vector<std::string>{"Enemy", "Glass"}), error)) << error;
    EXPECT_EQ(enemy.gateIgnoreLayers.bits, layers::mask({"Enemy", "Glass"}));
    EXPECT_EQ(std::get<std::vector<std::string>>(gate->get(enemy)),
              (std::vector<std::string>{"Enemy", "Glass"}));

    // One unknown name refuses the whole list. The mask must not shrink to Enemy alone, so names
    // have to be resolved before anything is stored.
    EXPECT_FALSE(gate->set(enemy, Value(std::vector<std::string>{"Enemy", "Cellar"}), error));
    EXPECT_NE(error.find("Cellar"), std::string::npos);
    EXPECT_EQ(enemy.gateIgnoreLayers.bits, layers::mask({"Enemy", "Glass"}));  // unchanged
}

TEST(WorldTypesTest, DoorOperationsAreCallableByName) {
    registerWorldTypes(Registry::global());
    const TypeInfo* type = Registry::global().find("DoorContrScript");
    ASSERT_NE(type, nullptr);
    Object door("Door");
    auto* control = door.addComponent<DoorContrScript>();
    // isOpen has to change within the call itself, as no frame is run here.
    type->operation("OpenDoor")->call(*control, 0);
    EXPECT_TRUE(control->isOpen);
    type->operation("CloseDoor")->call(*control, 0);
    EXPECT_FALSE(control->isOpen);
    for (const char* name : {"LockControl", "EnemyOpenDoor", "CurFloorScript", "BreakGlassScript"})
        EXPECT_NE(Registry::global().find(name), nullptr) << name;
}

}  // namespace
}  // namespace hm
