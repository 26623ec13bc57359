#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/nav/NavAgent.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "tests/world/LoadedLevel.h"
#include "world/EnemyControl.h"

namespace hm::test {
namespace {

// The close-up's lens and what it shows, on a loaded level whose enemy stands where it is put.
struct CloseUp {
    LoadedLevel house;
    Object* enemy = nullptr;
    NavAgent* agent = nullptr;
    Object* scene = nullptr;
    Object* lens = nullptr;
    Object* head = nullptr;
    Camera* camera = nullptr;

    std::string load(const std::string& level) {
        if (std::string error = house.load(level); !error.empty()) return error;
        enemy = house.engine.scene()->find("Enemy");
        if (!enemy) return "no enemy";
        // Nothing but the test moves it: no patrol, no hunt.
        enemy->getComponent<EnemyControl>()->setEnabled(false);
        agent = enemy->getComponent<NavAgent>();
        scene = enemy->findPath("CatchScene");
        lens = enemy->findPath("CatchScene/FaceCamera");
        head = enemy->findPath("Head");
        if (!agent || !scene || !lens || !head) return "the enemy lacks its catch scene";
        camera = lens->getComponent<Camera>();
        return camera ? "" : "no camera";
    }

    // Stands the enemy on the walkable surface at `feet`, turned to `yaw`; false where it cannot
    // stand (in furniture, off the mesh).
    bool stand(const Vec3& feet, float yaw) {
        enemy->setRotation(glm::angleAxis(glm::radians(yaw), kUp));
        if (!agent->warp(feet)) return false;
        const Vec3 at = enemy->position();
        return glm::length(Vec2(at.x - feet.x, at.z - feet.z)) < 0.05f && std::abs(at.y - feet.y) < 0.3f;
    }

    // What is wrong with the picture now, "" when the face is seen close and clear.
    std::string fault() {
        PhysicsWorld& world = *PhysicsWorld::of(house.engine);
        const Vec3 eye = lens->position(), face = head->position();
        const float distance = glm::distance(eye, face);
        if (distance < 0.3f) return "the lens is inside the face";
        const Vec3 toFace = (face - eye) / distance;
        if (glm::degrees(std::acos(glm::dot(toFace, lens->forward()))) > camera->fieldOfView * 0.35f)
            return "the face is off the middle of the picture";
        // The view from the face to the lens, as wide as the near plane: nothing solid in it.
        const uint32_t solid = layers::mask({"Default", "DoorMainLayer", "LockLayer", "Glass", "Walls", "Furniture", "Ground"});
        if (auto hit = world.sphereCast(face, 0.08f, -toFace, distance, solid))
            return "the lens looks through " + hit->object->name();
        return "";
    }
};

std::string where(const Vec3& feet, float yaw) {
    char text[96];
    std::snprintf(text, sizeof text, "enemy at %.2f %.2f %.2f facing %.0f", feet.x, feet.y, feet.z, yaw);
    return text;
}

// The enemy may catch the player anywhere on a flight, facing any way: up, down, or across to a
// player beside the stairs. Every step of every flight, three lines up it, eight headings; once as
// the catch switches the close-up on, and once a frame after the enemy moved on while it shows.
TEST(CatchCameraTest, OnEveryFlightTheCloseUpSeesTheFaceWithNothingInTheWay) {
    for (int level = 1; level <= 15; ++level) {
        const std::string name = std::to_string(level);
        SCOPED_TRACE("level " + name);
        HousePlan plan;
        ASSERT_EQ(readLevelPlan(name, plan), "");
        CloseUp view;
        ASSERT_EQ(view.load(name), "");
        int checked = 0;
        for (const FlightPlan& flight : plan.flights) {
            const float lower = plan.storey(flight.from)->floor, rise = plan.storey(flight.to)->floor - lower;
            const int steps = std::max(2, int(std::lround(rise / plan.settings.riser)));
            const Vec3 up(flight.direction.x, 0, flight.direction.y), side(-up.z, 0, up.x);
            const float reach = std::max(0.0f, flight.width * 0.5f - 0.35f);  // the enemy's radius inside the rails
            for (int k = 0; k <= steps; ++k)
                for (float across : {-reach, 0.0f, reach})
                    for (int yaw = 0; yaw < 360; yaw += 45) {
                        const Vec3 feet = Vec3(flight.foot.x, lower + rise * float(k) / float(steps), flight.foot.y) +
                                          up * (plan.settings.tread * (float(k) - 0.5f)) + side * across;
                        if (!view.stand(feet, float(yaw))) continue;
                        view.scene->setActive(false);
                        view.scene->setActive(true);
                        EXPECT_EQ(view.fault(), "") << where(feet, float(yaw)) << ", as the catch happens";
                        // A step further on, as it keeps coming after the catch.
                        view.enemy->setPosition(view.enemy->position() + view.enemy->forward() * 0.1f);
                        view.house.engine.runFrame(1.0f / 60);
                        EXPECT_EQ(view.fault(), "") << where(view.enemy->position(), float(yaw)) << ", moving on";
                        ++checked;
                    }
        }
        if (!plan.flights.empty()) {
            EXPECT_GT(checked, 100) << "the enemy stood on the stairs";
        }
    }
}

// By walls and in the corners of rooms, where it may also catch the player.
TEST(CatchCameraTest, InTheCornersOfEveryRoomTheCloseUpSeesTheFaceWithNothingInTheWay) {
    for (int level : {1, 2, 8}) {
        const std::string name = std::to_string(level);
        SCOPED_TRACE("level " + name);
        HousePlan plan;
        ASSERT_EQ(readLevelPlan(name, plan), "");
        CloseUp view;
        ASSERT_EQ(view.load(name), "");
        int checked = 0;
        for (const StoreyPlan& storey : plan.storeys)
            for (const RoomPlan& room : storey.rooms)
                for (const Vec2& corner : room.outline) {
                    // Into the room from the corner, 0.45 m from both walls.
                    Vec2 centre(0);
                    for (const Vec2& p : room.outline) centre += p / float(room.outline.size());
                    const Vec2 in(centre.x > corner.x ? 0.45f : -0.45f, centre.y > corner.y ? 0.45f : -0.45f);
                    const Vec3 feet(corner.x + in.x, storey.floor, corner.y + in.y);
                    for (int yaw = 0; yaw < 360; yaw += 45) {
                        if (!view.stand(feet, float(yaw))) continue;
                        view.scene->setActive(false);
                        view.scene->setActive(true);
                        EXPECT_EQ(view.fault(), "") << where(feet, float(yaw));
                        ++checked;
                    }
                }
        EXPECT_GT(checked, 40) << "the enemy stood in the corners";
    }
}

// Where nothing is in the way the close-up is the enemy template's, unchanged.
TEST(CatchCameraTest, InTheOpenTheCloseUpStandsWhereTheTemplatePutsIt) {
    CloseUp view;
    ASSERT_EQ(view.load("1"), "");
    ASSERT_TRUE(view.stand({6.3f, 0, 6.4f}, 200));  // the kitchen's middle, where it starts
    view.scene->setActive(true);
    view.house.engine.runFrame(1.0f / 60);
    const Vec3 local = view.lens->localPosition(), euler = view.lens->localEulerDegrees();
    EXPECT_NEAR(local.x, 0.0f, 1e-4f);
    EXPECT_NEAR(local.y, 2.12f, 1e-4f);
    EXPECT_NEAR(local.z, 0.62f, 1e-4f);
    EXPECT_NEAR(euler.x, 8.0f, 1e-3f);
    EXPECT_NEAR(std::abs(euler.y), 180.0f, 1e-3f);
    EXPECT_EQ(view.fault(), "");
}

}  // namespace
}  // namespace hm::test
