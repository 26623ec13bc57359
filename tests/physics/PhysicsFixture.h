#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace hm::testing {

// A fresh engine and physics world per test; each frame is exactly one 0.02 s physics step.
class PhysicsFixture : public ::testing::Test {
  protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override { world = std::make_unique<PhysicsWorld>(engine); }
    void TearDown() override { world.reset(); }

    // Builds the scene with `build` and loads it.
    void load(std::function<void(Scene&)> build) {
        engine.setBuildList({"test"});
        engine.setSceneFactory([build](const std::string&, Scene& s, std::string&) {
            build(s);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("test"));
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame(kStep);
    }
    Scene& scene() { return *engine.scene(); }

    static Object* box(Scene& s, const std::string& name, const Vec3& position, const Vec3& size,
                       const Vec3& eulerDegrees = Vec3(0)) {
        Object* o = s.createObject(name);
        o->setLocalPosition(position);
        o->setLocalEulerDegrees(eulerDegrees);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    // A 40 m square floor whose top is at y = top.
    static Object* floor(Scene& s, float top = 0) {
        return box(s, "Floor", Vec3(0, top - 0.5f, 0), Vec3(40, 1, 40));
    }

    Engine engine;
    std::unique_ptr<PhysicsWorld> world;
};

}  // namespace hm::testing
