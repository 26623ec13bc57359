// A level's navigation mesh starts building as soon as the scene is loaded, beside the rest of the
// load, and the agent that asks for it in the first frame gets the same mesh as a build on the spot.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "tests/core/CoreFixture.h"
#include "tests/nav/TwoStoreyWorld.h"

namespace hm {
namespace {

struct Loaded {
    test::CoreFixture f;
    NavPreparation preparation{f.engine};
    NavSurface* surface = nullptr;
    NavAgent* agent = nullptr;

    explicit Loaded(bool withAgent) {
        f.build = [this, withAgent](Scene& s) {
            const test::TwoStoreyWorld world;
            surface = s.createObject("House")->addComponent<NavSurface>();
            surface->vertices = world.vertices;
            surface->indices = world.indices;
            if (withAgent) {
                Object* walker = s.createObject("Walker");
                walker->setLocalPosition(Vec3(9, 0, 1));
                agent = walker->addComponent<NavAgent>();
            }
        };
        f.load();
    }
};

TEST(NavPreparation, TheMeshBuildsFromTheLoadAndTheAgentGetsTheSameOne) {
    Loaded level(true);
#if !defined(__EMSCRIPTEN__)
    EXPECT_TRUE(level.surface->preparing()) << "not started at the load";
#endif
    level.f.frame();  // the agent's start asks for the mesh
    EXPECT_FALSE(level.surface->preparing());
    const NavMesh* mesh = level.surface->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(level.agent->isOnMesh());

    const test::TwoStoreyWorld world;
    NavMesh direct;
    ASSERT_TRUE(direct.build(world.vertices, world.indices));
    EXPECT_EQ(mesh->polygonCount(), direct.polygonCount());
    std::vector<Vec3> viaLoad, viaDirect;
    ASSERT_TRUE(mesh->findPath({9, 0, 1}, {9, 3, 1}, viaLoad));
    ASSERT_TRUE(direct.findPath({9, 0, 1}, {9, 3, 1}, viaDirect));
    EXPECT_EQ(viaLoad, viaDirect);
}

// A scene no agent walks builds nothing; one that ends while its mesh builds waits for it.
TEST(NavPreparation, OnlyForAgentsAndNeverLeftRunning) {
    {
        Loaded empty(false);
        EXPECT_FALSE(empty.surface->preparing());
    }
    Loaded walked(true);
    walked.f.load("B");  // the first scene goes while its build may still run
    walked.f.frame();
    ASSERT_NE(walked.surface->mesh(), nullptr);
}

}  // namespace
}  // namespace hm
