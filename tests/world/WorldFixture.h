/*
 * Builds small scenes in code and steps a real engine through them, so world components can be
 * tested without level files. SetUp resets process-wide state and attaches physics and audio. A
 * test then passes load() a callback that calls house(), enemy(), player() or item() to fill the
 * scene, and keeps the returned pointers. After that, frames(), seconds() and runUntil() advance
 * the engine in fixed steps while the test reads those pointers.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "content/NavigationGeometry.h"
#include "content/StaticGeometry.h"
#include "game/GameValues.h"
#include "platform/anim/AnimationController.h"
#include "platform/anim/FigureGait.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavGeometry.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Preferences.h"
#include "player/FirstPersonController.h"
#include "world/EnemyControl.h"
#include "world/WorldTypes.h"

namespace hm::test {

inline SharedClip makeClip(const std::string& name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = 1000;
    // The samples hold one constant level, so just the length matters: 0.4 s at 1000 samples a
    // second gives 400. A fraction of a sample is cut off.
    clip->samples.assign(size_t(seconds * 1000), int16_t(8192));
    return clip;
}

// Plain pointers into the scene enemy() was given; the struct frees nothing, so they are of use
// just as long as that scene lives.
struct EnemyParts {
    Object* object = nullptr;
    EnemyControl* control = nullptr;
    NavAgent* agent = nullptr;
    AnimationController* animator = nullptr;
    AudioSource* footsteps = nullptr;
    Object* body = nullptr;  // the collider object tagged "Enemy"
    Object* anchor = nullptr;
    Object* above = nullptr;
    Object* below = nullptr;
    Object* caught = nullptr;
};

struct PlayerParts {
    Object* object = nullptr;
    FirstPersonController* controller = nullptr;
    CapsuleMover* mover = nullptr;
};

// A house of two storeys with real physics and a navigation mesh made from its geometry: the
// ground floor is 40 x 40 m around the origin with its top at y = 0; an upper floor covers the
// strip z 4..12 with its top at y = 2.9. Frames are 1/60 s; physics steps are 0.02 s.
class WorldFixture : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr float kUpperFloor = 2.9f;

    // Preferences, the player's floor and the random seed outlive a single test, so they are set
    // afresh here; otherwise a result could depend on which test ran before.
    void SetUp() override {
        setPreferences(nullptr);
        PlayerFloor = 1;
        Random::global().seed(7);
        registerWorldTypes(Registry::global());
        physics = std::make_unique<PhysicsWorld>(engine);
        engine.addSubsystem(&audio);
    }
    // Members are destroyed in reverse order, which would end audio while the engine still held
    // its address. Taking it out first prevents that.
    void TearDown() override {
        engine.removeSubsystem(&audio);
        physics.reset();
    }

    // The factory ignores the scene name and keeps its own copy of build, so a later load of "1"
    // or "2" runs the same callback again; whatever it captures by reference must still be alive
    // then. A failed ASSERT returns from this function, not from the calling test.
    void load(std::function<void(Scene&)> build, const std::string& name = "1") {
        engine.setBuildList({"1", "2"});
        engine.setSceneFactory([build](const std::string&, Scene& s, std::string&) {
            build(s);
            return true;
        });
        std::string error;
        ASSERT_TRUE(engine.loadSceneNow(name, &error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(kFrame);
    }
    // Rounds to the nearest frame: 0.5 s is 30 frames, and 0.02 s, which is 1.2 frames, runs one.
    void seconds(double s) { frames(int(s / kFrame + 0.5)); }
    // Runs frames until done() holds, at most `limit` seconds; false when it never did.
    bool runUntil(const std::function<bool()>& done, double limit) {
        // done() is asked after a frame, never before the first, so a condition that already holds
        // still costs one frame. A limit shorter than a frame returns false without asking.
        for (int i = 0; i < int(limit / kFrame); ++i) {
            engine.runFrame(kFrame);
            if (done()) return true;
        }
        return false;
    }
    double now() { return engine.clock().gameTime(); }

    static Object* solidBox(Scene& s, const std::string& name, const Vec3& center, const Vec3& size,
                            const char* layer, Object* parent = nullptr) {
        Object* o = s.createObject(name, parent);
        o->setLocalPosition(center);
        o->setLayer(layers::index(layer));
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }

    // Each slab is made twice from the same numbers: as a box collider for physics, and as
    // triangles in the StaticGeometry for navigation. If the two differed, agents would walk on a
    // floor that bodies do not touch.
    static Object* house(Scene& s) {
        Object* root = s.createObject("House");
        auto* soup = root->addComponent<StaticGeometry>();
        addHouseNavigation(*root);
        auto slab = [&](const char* name, const Vec3& center, const Vec3& size) {
            solidBox(s, name, center, size, "Ground", root);
            // The collider takes full edge lengths, appendBox half of them.
            appendBox(soup->vertices, soup->indices, center, size * 0.5f);
        };
        slab("GroundFloor", Vec3(0, -0.1f, 0), Vec3(40, 0.2f, 40));
        // Centre z = 8 with a depth of 8 covers z 4 to 12. The slab is 0.2 thick, so its underside
        // is at 2.7, above the enemy's 1.9 m capsule. No stairs join the floors.
        slab("UpperFloor", Vec3(0, kUpperFloor - 0.1f, 8), Vec3(40, 0.2f, 8));
        return root;
    }

    // The enemy standing at `position`, facing `yawDegrees` (0 looks along +Z), without waypoints.
    static EnemyParts enemy(Scene& s, const Vec3& position, float yawDegrees = 0) {
        EnemyParts e;
        e.object = s.createObject("Enemy");
        e.object->setLocalPosition(position);
        e.object->setLocalEulerDegrees(Vec3(0, yawDegrees, 0));
        e.agent = e.object->addComponent<NavAgent>();
        e.agent->stoppingDistance = 0.3f;
        e.animator = e.object->addComponent<AnimationController>();
        e.object->addComponent<FigureGait>();
        e.footsteps = e.object->addComponent<AudioSource>();
        e.object->setLayer(layers::index("EnemyTrigger"));
        // A trigger reaching from y = 0.2 to 1.8. It sits on the root under its own layer, while
        // the solid capsule goes on a child, so that masks and tags can tell the two apart.
        auto* sense = e.object->addComponent<SphereCollider>();
        sense->isTrigger = true;
        sense->radius = 0.8f;
        sense->center = Vec3(0, 1, 0);

        e.body = s.createObject("Body", e.object);
        e.body->setTag("Enemy");
        e.body->setLayer(layers::index("Enemy"));
        auto* capsule = e.body->addComponent<CapsuleCollider>();
        capsule->radius = 0.35f;
        capsule->height = 1.9f;
        // Half the height, so the capsule stands on the object's origin at the feet instead of
        // sinking into the floor.
        capsule->center = Vec3(0, 0.95f, 0);

        e.anchor = s.createObject("MarkerAnchor", e.object);
        e.anchor->setLocalPosition(Vec3(0, 2.5f, 0));
        // Unlike the anchor, these three have no parent, so the enemy's walking does not carry
        // them along.
        e.above = s.createObject("AboveMarker");
        e.below = s.createObject("BelowMarker");
        e.caught = s.createObject("CatchScene");

        e.control = e.object->addComponent<EnemyControl>();
        e.control->markerAnchor = e.anchor;
        e.control->aboveMarker = e.above;
        e.control->belowMarker = e.below;
        e.control->caughtObject = e.caught;
        e.control->footstepClip = makeClip("enemy_step", 0.4f);
        e.control->gateIgnoreLayers.bits = layers::mask({"Enemy", "EnemyTrigger"});
        // Both masks hold the two layers of the enemy's own colliders. Glass is added for sight
        // alone.
        e.control->sightIgnoreLayers.bits = layers::mask({"Enemy", "EnemyTrigger", "Glass"});
        return e;
    }

    // The player with its feet at `feet` (its object's position is at its feet).
    static PlayerParts player(Scene& s, const Vec3& feet) {
        PlayerParts p;
        p.object = s.createObject("Player");
        p.object->setTag("Player");
        p.object->setLayer(layers::index("Player"));
        p.object->setLocalPosition(feet);
        p.mover = p.object->addComponent<CapsuleMover>();
        p.mover->center = Vec3(0, 0.9f, 0);
        p.controller = p.object->addComponent<FirstPersonController>();
        return p;
    }

    // A loose throwable item: a small ball tagged "Pick".
    static RigidBody* item(Scene& s, const Vec3& position, const std::string& name = "Item") {
        Object* o = s.createObject(name);
        // The tag, together with a body whose gravity is on, is what BreakGlassScript asks of a
        // loose item before the pane breaks.
        o->setTag("Pick");
        o->setLayer(layers::index("Items"));
        o->setLocalPosition(position);
        o->addComponent<SphereCollider>()->radius = 0.1f;
        auto* body = o->addComponent<RigidBody>();
        body->mass = 0.5f;
        return body;
    }

    // Points at distance `d` from `from` on the horizontal, `degrees` away from +Z toward +X.
    static Vec3 around(const Vec3& from, float degrees, float d) {
        // Same convention as the enemy's yaw: 0 degrees is +Z, and 90 degrees at distance 2 from
        // the origin gives (2, 0, 0). The height of `from` is kept.
        const float r = glm::radians(degrees);
        return from + Vec3(std::sin(r), 0, std::cos(r)) * d;
    }

    // Declared first so that it is destroyed last: physics is built on a reference to it.
    Engine engine;
    std::unique_ptr<PhysicsWorld> physics;
    AudioSystem audio;
};

}  // namespace hm::test
