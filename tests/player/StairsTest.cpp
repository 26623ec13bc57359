#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/Game.h"
#include "content/ContentLibrary.h"
#include "content/ContentScenes.h"
#include "content/HousePlan.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/web/WebRequest.h"
#include "player/FirstPersonController.h"

namespace hm::testing {
namespace {

// A player who stops half-way up a flight and walks on must not stay put: wherever they stood,
// on a step or on its nose, holding forward takes them on up. Levels 1 and 2 are the first
// flights a player climbs; every 4 cm of each, on the middle and 0.3 m to either side.
TEST(StairsTest, APlayerStandingAnywhereOnAFlightWalksOnUpIt) {
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    ContentLibrary library(defaultContentDirectory());
    for (const std::string level : {"1", "2"}) {
        ContentDiagnostics diagnostics;
        auto file = library.load("scenes/" + level + ".toml", diagnostics);
        ASSERT_TRUE(file) << diagnostics.joined();
        HousePlan plan;
        ASSERT_TRUE(readHousePlan(*(*file)["house"].as_table(), level, plan, diagnostics))
            << diagnostics.joined();

        Engine engine;
        std::string error;
        auto services = setUpGame(engine, defaultContentDirectory(), error);
        ASSERT_TRUE(services) << error;
        ASSERT_TRUE(engine.loadSceneNow(level, &error)) << error;
        engine.runFrame(1.0f / 60);
        Object* player = engine.scene()->find("Player");
        ASSERT_NE(player, nullptr);
        auto* controller = player->getComponent<FirstPersonController>();
        auto* mover = player->getComponent<CapsuleMover>();
        ASSERT_TRUE(controller && mover);
        engine.scene()->find("Enemy")->setActive(false);

        for (const FlightPlan& flight : plan.flights) {
            const float lower = plan.storey(flight.from)->floor, upper = plan.storey(flight.to)->floor;
            const int risers = std::max(2, int(std::lround((upper - lower) / plan.settings.riser)));
            const float riser = (upper - lower) / float(risers), tread = plan.settings.tread;
            const Vec3 up(flight.direction.x, 0, flight.direction.y);
            const Vec3 side(-up.z, 0, up.x);
            const Vec3 foot(flight.foot.x, lower, flight.foot.y);
            for (float offset : {0.0f, -0.3f, 0.3f})
                for (float along = 0.02f; along < float(risers - 2) * tread; along += 0.04f) {
                    // Standing on the step under that point, and settled there.
                    const float step = std::floor(along / tread) + 1;
                    player->setPosition(foot + up * along + side * offset +
                                        Vec3(0, step * riser + mover->skinWidth, 0));
                    player->setLocalRotation(glm::angleAxis(std::atan2(up.x, up.z), kUp));
                    controller->m_MouseLook.m_CharacterTargetRot = player->localRotation();
                    PhysicsWorld::of(engine)->syncTransforms();
                    engine.input().setAxis("Vertical", 0);
                    for (int i = 0; i < 20; ++i) engine.runFrame(1.0f / 60);
                    const Vec3 rest = player->position();
                    engine.input().setAxis("Vertical", 1);
                    for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60);
                    EXPECT_GT(glm::dot(player->position() - rest, up), 0.6f)
                        << "level " << level << ", " << offset << " m off the middle, standing " << along
                        << " m up the flight (feet at " << rest.y << ")";
                }
        }
        engine.input().setAxis("Vertical", 0);
    }
}

}  // namespace
}  // namespace hm::testing
