/*
 * Checks that the minimap camera hangs a fixed height above the player, without turning, in the
 * very frame in which the player moves. A small scene is built by hand: a hopping player, a decoy
 * that carries the player's tag, and the camera. The tests compare positions both after whole
 * frames and from inside a frame, and check that the floor number is kept across level loads.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/GameValues.h"
#include "level_ui/MinimapCameraScript.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace hm {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Moves its object up and down like a jumping, stair-climbing player, in the per-frame step.
struct Hopper : Component {
    float t = 0;
    void onUpdate() override {
        // All three coordinates change with t, at different rates, so a camera that missed an axis
        // or lagged a frame would be seen.
        t += engine().clock().deltaTime();
        object().setPosition(Vec3(2 * t, 1.5f * std::sin(3 * t) + 0.5f * t, -t));
    }
};

// Checks the camera from inside the frame, after the per-frame steps, in its own after-update step.
struct SameFrameProbe : Component {
    Object* camera = nullptr;
    Object* player = nullptr;
    float height = 0;
    int mismatches = 0;
    int checks = 0;
    void onLateUpdate() override {
        ++checks;
        if (camera->position() != player->position() + Vec3(0, height, 0)) ++mismatches;
    }
};

class MinimapTest : public ::testing::Test {
  protected:
    void load(float height) {
        engine.setBuildList({"1", "2"});
        engine.setSceneFactory([=, this](const std::string&, Scene& s, std::string&) {
            // The tag and the name point to different objects on purpose: a search by tag would
            // put the camera over the decoy at (40, 0, 40), a search by name over the real player.
            decoy = s.createObject("Decoy");
            decoy->setTag("Player");
            decoy->setLocalPosition(Vec3(40, 0, 40));
            player = s.createObject("Player");
            player->setTag("Untagged");
            player->addComponent<Hopper>();
            camera = s.createObject("MinimapCamera");
            camera->setLocalEulerDegrees(Vec3(90, 30, 0));
            minimap = camera->addComponent<MinimapCameraScript>();
            // A height of 0 leaves the component's own default in place, which the tests expect to
            // be 110.
            if (height > 0) minimap->cameraHeight = height;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("1"));
    }

    Engine engine;
    Object* decoy = nullptr;
    Object* player = nullptr;
    Object* camera = nullptr;
    MinimapCameraScript* minimap = nullptr;
};

TEST_F(MinimapTest, TheCameraStaysStraightAboveTheObjectNamedPlayer) {
    for (float height : {0.0f, 50.0f}) {
        SCOPED_TRACE(height);
        load(height);
        const float expected = height > 0 ? height : 110.0f;
        // Taken before the first frame, so that even a turn made when the camera starts would show
        // in the comparison at the end.
        const Quat turned = camera->rotation();
        engine.runFrame(kFrame);
        EXPECT_EQ(minimap->playerTransform, player);
        for (int i = 0; i < 120; ++i) {
            engine.runFrame(kFrame);
            ASSERT_EQ(camera->position(), player->position() + Vec3(0, expected, 0)) << "frame " << i;
        }
        EXPECT_EQ(camera->rotation(), turned);
    }
}

TEST_F(MinimapTest, TheCameraUsesThePlayersPositionOfTheSameFrame) {
    load(0);
    // Attached after the camera, so its after-update step runs after the camera's.
    auto* probe = engine.scene()->createObject("Probe")->addComponent<SameFrameProbe>();
    probe->camera = camera;
    probe->player = player;
    probe->height = 110;
    for (int i = 0; i < 60; ++i) engine.runFrame(kFrame);
    // Without this a probe that never ran would pass with no mismatches.
    EXPECT_GT(probe->checks, 50);
    EXPECT_EQ(probe->mismatches, 0);
}

TEST_F(MinimapTest, PlayerFloorIsOneValueForTheWholeProcessAndOutlivesLevels) {
    EXPECT_EQ(&MinimapCameraScript::PlayerFloor, &PlayerFloor);
    PlayerFloor = 3;
    load(0);
    engine.runFrame(kFrame);
    ASSERT_TRUE(engine.loadScene("2"));
    engine.runFrame(kFrame);
    engine.runFrame(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "2");
    EXPECT_EQ(MinimapCameraScript::PlayerFloor, 3);
    // The value outlives the test as well, so it is put back to 1 here.
    PlayerFloor = 1;
}

}  // namespace
}  // namespace hm
