#include <gtest/gtest.h>

#include <string>

#include "app/Game.h"
#include "content/ContentDiagnostics.h"
#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "world/EnemyControl.h"

namespace hm::test {
namespace {

// The enemy counts a waypoint as reached within 0.51 m and stops 0.3 m short of the mesh point
// it walks to, so a waypoint may lie only a little off the mesh (a furniture obstacle or a wall
// pushes the mesh away) before the patrol stalls there for good.
constexpr float kOffMeshLimit = 0.15f;

// Every level's patrol on the mesh the game builds (house and furniture): each waypoint is on
// the mesh, or close enough that the enemy reaches it, and can be walked to from where the
// enemy starts.
TEST(LevelPatrolTest, EveryWaypointOfEveryLevelIsOnTheMeshAndReachableFromTheStart) {
    Engine engine;
    std::string error;
    auto services = setUpGame(engine, defaultContentDirectory(), error);  // types and clips
    ASSERT_TRUE(services) << error;
    SceneBuilder builder(defaultContentDirectory());
    for (int level = 1; level <= 15; ++level) {
        const std::string name = std::to_string(level);
        SCOPED_TRACE("level " + name);
        Scene scene(name, level);
        ContentDiagnostics diagnostics;
        ASSERT_TRUE(builder.buildScene(name, scene, diagnostics)) << diagnostics.joined();
        NavSurface* surface = findNavSurface(scene);
        ASSERT_NE(surface, nullptr);
        const NavMesh* mesh = surface->mesh();
        ASSERT_NE(mesh, nullptr);
        auto enemies = scene.findComponents<EnemyControl>();
        ASSERT_EQ(enemies.size(), 1u);
        const EnemyControl& enemy = *enemies.front();
        // One waypoint is a thing that keeps its place (level 2's, in the kitchen); none would be
        // a level file that forgot the patrol.
        ASSERT_GE(enemy.waypoints.size(), 1u);

        NavPoint start;
        ASSERT_TRUE(mesh->locate(enemy.object().position(), start));
        std::vector<Vec3> corners;
        for (const Object* waypoint : enemy.waypoints) {
            ASSERT_NE(waypoint, nullptr);
            const Vec3 at = waypoint->position();
            NavPoint there;
            ASSERT_TRUE(mesh->locate(at, there)) << waypoint->name() << " has no mesh near it";
            const Vec3 off = there.position - at;
            EXPECT_LE(glm::length(Vec3(off.x, 0, off.z)), kOffMeshLimit)
                << waypoint->name() << " is off the mesh";
            EXPECT_LE(std::abs(off.y), kOffMeshLimit) << waypoint->name();
            EXPECT_TRUE(mesh->findPath(start, there, corners)) << waypoint->name() << " cannot be reached";
        }
    }
}


// Beside three more copies of its house (all but the player and the enemy), level 8 makes
// geometry larger than any level's, built in tiles: in every copy the enemy's rounds are still
// all on the mesh and reachable, seams between tiles or not.
TEST(LevelPatrolTest, FourCopiesOfAHouseAreWalkedEverywhere) {
    Engine engine;
    std::string error;
    auto services = setUpGame(engine, defaultContentDirectory(), error);
    ASSERT_TRUE(services) << error;
    SceneBuilder builder(defaultContentDirectory());
    Scene scene("8", 8);
    ContentDiagnostics diagnostics;
    ASSERT_TRUE(builder.buildScene("8", scene, diagnostics)) << diagnostics.joined();
    constexpr float kSpacing = 200.0f;
    for (int copy = 1; copy < 4; ++copy) {
        Scene scratch("8", 0);
        ASSERT_TRUE(builder.buildScene("8", scratch, diagnostics)) << diagnostics.joined();
        Object* holder = scene.createObject("Copy" + std::to_string(copy));
        holder->setLocalPosition(Vec3(kSpacing * float(copy), 0, 0));
        std::vector<Object*> roots;
        for (auto& r : scratch.roots())
            if (r->name() != "Enemy" && r->name() != "Player") roots.push_back(r.get());
        for (Object* r : roots) r->setParent(holder, false);
    }
    NavSurface* surface = findNavSurface(scene);
    ASSERT_NE(surface, nullptr);
    const NavMesh* mesh = surface->mesh();
    ASSERT_NE(mesh, nullptr);
    auto enemies = scene.findComponents<EnemyControl>();
    ASSERT_EQ(enemies.size(), 1u);
    const EnemyControl& enemy = *enemies.front();
    ASSERT_GE(enemy.waypoints.size(), 2u);
    std::vector<Vec3> corners;
    for (int copy = 0; copy < 4; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy));
        const Vec3 offset(kSpacing * float(copy), 0, 0);
        NavPoint start;
        ASSERT_TRUE(mesh->locate(enemy.object().position() + offset, start));
        for (const Object* waypoint : enemy.waypoints) {
            const Vec3 at = waypoint->position() + offset;
            NavPoint there;
            ASSERT_TRUE(mesh->locate(at, there)) << waypoint->name() << " has no mesh near it";
            const Vec3 off = there.position - at;
            EXPECT_LE(glm::length(Vec3(off.x, 0, off.z)), kOffMeshLimit) << waypoint->name();
            EXPECT_LE(std::abs(off.y), kOffMeshLimit) << waypoint->name();
            EXPECT_TRUE(mesh->findPath(start, there, corners)) << waypoint->name() << " cannot be reached";
        }
    }
}

}  // namespace
}  // namespace hm::test
