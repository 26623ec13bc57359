// One level frame with the enemy at work: patrol among waypoints, its two sight rays, the hunt
// and the catch test, footsteps and the floor markers, on a 40 x 40 m floor with real physics
// and navigation, next to the player's own controller.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/NavigationGeometry.h"
#include "content/StaticGeometry.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavGeometry.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/FirstPersonController.h"
#include "world/EnemyControl.h"
#include "world/WorldTypes.h"

namespace {

using namespace hm;

// Both benchmarks get the same floor, enemy and waypoints. `hunting` changes just the player's
// position and hidden flag, so the two timings differ by what the enemy does, not by the scene's
// size.
void buildLevel(Scene& s, bool hunting) {
    Object* house = s.createObject("House");
    auto* soup = house->addComponent<StaticGeometry>();
    addHouseNavigation(*house);
    Object* floor = s.createObject("Floor", house);
    // Half the 0.2 m thickness below zero, so the floor's top lies at y = 0, the height of the
    // waypoints and the player.
    floor->setLocalPosition(Vec3(0, -0.1f, 0));
    floor->setLayer(layers::index("Ground"));
    floor->addComponent<BoxCollider>()->size = Vec3(40, 0.2f, 40);
    // Navigation needs the same slab as the collider, but appendBox takes half extents: 20 x 0.1 x
    // 20 here is the collider's 40 x 0.2 x 40. The two must change together.
    appendBox(soup->vertices, soup->indices, Vec3(0, -0.1f, 0), Vec3(20, 0.1f, 20));

    Object* enemy = s.createObject("Enemy");
    enemy->addComponent<NavAgent>()->stoppingDistance = 0.3f;
    enemy->addComponent<AnimationController>();
    enemy->addComponent<AudioSource>();
    Object* body = s.createObject("Body", enemy);
    body->setTag("Enemy");
    body->setLayer(layers::index("Enemy"));
    body->addComponent<CapsuleCollider>()->center = Vec3(0, 1, 0);
    auto* control = enemy->addComponent<EnemyControl>();
    control->gateIgnoreLayers.bits = layers::mask({"Enemy"});
    control->sightIgnoreLayers.bits = layers::mask({"Enemy"});
    control->markerAnchor = enemy;
    control->aboveMarker = s.createObject("Above");
    control->belowMarker = s.createObject("Below");
    control->floorNumber = 2;
    // i % 2 picks the side in X and i / 2 the side in Z, giving (-12, -12), (12, -12), (-12, 12)
    // and (12, 12).
    for (int i = 0; i < 4; ++i) {
        Object* w = s.createObject("Waypoint");
        w->setLocalPosition(Vec3(i % 2 ? 12.0f : -12.0f, 0, i / 2 ? 12.0f : -12.0f));
        control->waypoints.push_back(w);
    }

    Object* player = s.createObject("Player");
    player->setTag("Player");
    player->setLayer(layers::index("Player"));
    player->setLocalPosition(hunting ? Vec3(0, 0, 15) : Vec3(0, 0, -19));
    player->addComponent<CapsuleMover>()->center = Vec3(0, 0.9f, 0);
    auto* controller = player->addComponent<FirstPersonController>();
    controller->m_HasWon = true;        // the chase runs on without a catch
    controller->m_IsHidden = !hunting;  // and a patrol is never broken off
}

void runLevel(benchmark::State& state, bool hunting) {
    Engine engine;
    auto physics = std::make_unique<PhysicsWorld>(engine);
    AudioSystem audio;
    engine.addSubsystem(&audio);
    registerWorldTypes(Registry::global());
    engine.setBuildList({"1"});
    engine.setSceneFactory([hunting](const std::string&, Scene& s, std::string&) {
        buildLevel(s, hunting);
        return true;
    });
    if (!engine.loadSceneNow("1")) {
        state.SkipWithError("the level did not load");
        return;
    }
    // Two simulated seconds off the clock (120 frames of 1/60 s), so the first frames after
    // loading stay out of the timing.
    for (int i = 0; i < 120; ++i) engine.runFrame(1.0 / 60.0);
    for (auto _ : state) engine.runFrame(1.0 / 60.0);
    auto* enemy = engine.scene()->findComponent<EnemyControl>();
    // Read once, after the last timed frame: 1 means the hunt was still on at the end. A missing
    // enemy gives 0, like a patrol.
    state.counters["hunting"] = enemy && enemy->isHunting ? 1 : 0;
    // The engine was given a bare pointer to audio, a local declared after it and so destroyed
    // before it. It is taken out while both still exist.
    engine.removeSubsystem(&audio);
    physics.reset();
}

void BM_LevelFramePatrol(benchmark::State& state) {
    runLevel(state, false);
}
void BM_LevelFrameHunt(benchmark::State& state) {
    runLevel(state, true);
}
BENCHMARK(BM_LevelFramePatrol)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameHunt)->Unit(benchmark::kMicrosecond);

}  // namespace
