#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/nav/NavMesh.h"
#include "tests/nav/TwoStoreyWorld.h"

namespace hm {
namespace {

using test::TwoStoreyWorld;

class TwoStoreyMesh : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(mesh.build(world.vertices, world.indices)) << mesh.error(); }
    TwoStoreyWorld world;
    NavMesh mesh;
    std::vector<glm::vec3> corners;
};

bool overStairs(const glm::vec3& p) {
    return p.x >= TwoStoreyWorld::stairsStartX - 0.05f && p.x <= TwoStoreyWorld::stairsEndX + 0.05f &&
           p.z >= TwoStoreyWorld::stairsMinZ && p.z <= TwoStoreyWorld::stairsMaxZ;
}

TEST_F(TwoStoreyMesh, PathFromGroundFloorToUpperFloorClimbsTheStairs) {
    // Room B's corner to the spot right above it: the only way is the doorway, then the flight.
    const glm::vec3 from(9, 0, 1), to(9, 3, 1);
    ASSERT_TRUE(mesh.findPath(from, to, corners));
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(corners.front().y, 0.0f, 0.1f);
    EXPECT_NEAR(corners.back().y, 3.0f, 0.1f);
    EXPECT_NEAR(glm::distance(corners.back(), to), 0.0f, 0.1f);

    // Walk the polyline: every point between the storeys lies over the flight, and the doorway
    // is crossed inside its gap.
    int midHeightSamples = 0;
    bool crossedDoorway = false;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        for (int s = 0; s <= 50; ++s) {
            const glm::vec3 p = glm::mix(corners[i], corners[i + 1], s / 50.0f);
            if (p.y > 0.8f && p.y < 2.2f) {
                ++midHeightSamples;
                EXPECT_TRUE(overStairs(p)) << p.x << " " << p.y << " " << p.z;
            }
            if (p.y < 0.5f && std::abs(p.x - TwoStoreyWorld::wallX) < 0.05f) {
                crossedDoorway = true;
                EXPECT_GT(p.z, TwoStoreyWorld::doorMinZ);
                EXPECT_LT(p.z, TwoStoreyWorld::doorMaxZ);
            }
        }
    }
    EXPECT_GT(midHeightSamples, 0);
    EXPECT_TRUE(crossedDoorway);
}

TEST_F(TwoStoreyMesh, PathOnOneFloorIsStraightWhenNothingIsInTheWay) {
    ASSERT_TRUE(mesh.findPath({1, 0, 1}, {6, 0, 3}, corners));
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_NEAR(glm::distance(corners[0], glm::vec3(1, 0, 1)), 0.0f, 0.05f);
    EXPECT_NEAR(glm::distance(corners[1], glm::vec3(6, 0, 3)), 0.0f, 0.05f);
}

TEST_F(TwoStoreyMesh, EndsOffTheMeshSnapOrFail) {
    // Hovering above the floor snaps down onto it.
    ASSERT_TRUE(mesh.findPath({1, 0, 1}, {6, 0.8f, 3}, corners));
    EXPECT_NEAR(corners.back().y, 0.0f, 0.05f);
    EXPECT_NEAR(corners.back().x, 6.0f, 0.05f);

    // Just past the east edge snaps to the edge, which the mesh keeps an agent radius inside.
    ASSERT_TRUE(mesh.findPath({1, 0, 1}, {10.8f, 0, 1}, corners));
    EXPECT_NEAR(corners.back().x, 10.0f - 0.4f, 0.12f);

    // Far outside the house there is nothing to snap to.
    EXPECT_FALSE(mesh.findPath({1, 0, 1}, {30, 0, 30}, corners));
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(mesh.findPath({30, 0, 30}, {1, 0, 1}, corners));

    glm::vec3 nearest;
    ASSERT_TRUE(mesh.nearestPoint({5, 3.5f, 1}, nearest));
    EXPECT_NEAR(nearest.y, 3.0f, 0.05f);
    EXPECT_FALSE(mesh.nearestPoint({5, 20, 1}, nearest));
}

TEST_F(TwoStoreyMesh, TellsWhetherAPointIsOnTheMesh) {
    struct Case {
        glm::vec3 point;
        bool on;
    };
    const Case cases[] = {
        {{5, 0, 1}, true},                       // room A floor
        {{9, 0.2f, 1}, true},                    // room B, a little above the floor
        {{5, 3, 1}, true},                       // upper floor
        {{8, 3, 5.4f}, true},                    // landing
        {{3.74f, 1.5f, 5.4f}, true},             // halfway up the flight
        {{5, 1.5f, 1}, false},                   // between storeys
        {{TwoStoreyWorld::wallX, 0, 4}, false},  // inside the wall
        {{7.2f, 0, 4}, false},                   // hugging the wall, closer than the agent radius
        {{5, 0, 5.4f}, false},                   // under the flight (solid)
        {{12, 0, 1}, false},                     // outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mesh.isOnMesh(c.point), c.on) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F(TwoStoreyMesh, SnapsToTheFloorBesideTheFlightNotToTheSteps) {
    // Beside the lowest steps the floor and the flight overlap, seen from above, within a
    // climb's height of each other; a point on the floor must land on the floor.
    int onFloor = 0;
    for (float x = TwoStoreyWorld::stairsStartX; x <= TwoStoreyWorld::stairsEndX; x += 0.1f) {
        for (float z = 3.8f; z <= 4.6f; z += 0.05f) {
            NavPoint found;
            if (!mesh.locate({x, 0, z}, found)) continue;
            if (std::hypot(found.position.x - x, found.position.z - z) > 0.01f) continue;  // off the edge
            ++onFloor;
            EXPECT_NEAR(found.position.y, 0.0f, 0.1f) << x << " " << z;
            EXPECT_TRUE(mesh.isOnMesh({x, 0, z}, 0.1f)) << x << " " << z;
        }
    }
    EXPECT_GT(onFloor, 100);
}

TEST_F(TwoStoreyMesh, SurfaceHeightRisesUpTheFlight) {
    const float z = (TwoStoreyWorld::stairsMinZ + TwoStoreyWorld::stairsMaxZ) * 0.5f;
    const float rise = TwoStoreyWorld::storeyHeight / TwoStoreyWorld::risers;
    float lastHeight = -1.0f;
    for (float x = TwoStoreyWorld::stairsStartX + 0.3f; x < TwoStoreyWorld::stairsEndX - 0.3f; x += 0.25f) {
        // The line through the middle of the treads.
        const float ramp = ((x - TwoStoreyWorld::stairsStartX) / TwoStoreyWorld::run + 0.5f) * rise;
        NavPoint found;
        ASSERT_TRUE(mesh.locate({x, ramp, z}, found)) << x;
        float height = 0.0f;
        ASSERT_TRUE(mesh.surfaceHeight(found.polygon, {found.position.x, 0, found.position.z}, height)) << x;
        EXPECT_NEAR(height, found.position.y, 1e-3f) << x;
        // Within half a riser of it, plus the detail error and a cell of voxel rounding.
        EXPECT_NEAR(height, ramp, 0.25f) << x;
        EXPECT_GT(height, lastHeight) << x;
        lastHeight = height;
    }
    NavPoint floor;
    ASSERT_TRUE(mesh.locate({5, 0, 1}, floor));
    float height = 0.0f;
    EXPECT_FALSE(mesh.surfaceHeight(floor.polygon, {50, 0, 50}, height));
    EXPECT_FALSE(mesh.surfaceHeight(0, {5, 0, 1}, height));
}

TEST(NavMesh, WallWithoutDoorwayLeavesNoPath) {
    TwoStoreyWorld closed(false);
    NavMesh mesh;
    ASSERT_TRUE(mesh.build(closed.vertices, closed.indices)) << mesh.error();
    std::vector<glm::vec3> corners{{1, 2, 3}};
    EXPECT_FALSE(mesh.findPath({9, 0, 1}, {9, 3, 1}, corners));
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(mesh.findPath({9, 0, 1}, {5, 0, 1}, corners));
    // Both rooms are still on the mesh, each reachable from within.
    EXPECT_TRUE(mesh.findPath({9, 0, 1}, {9, 0, 5}, corners));
    EXPECT_TRUE(mesh.findPath({5, 0, 1}, {9, 3, 1}, corners));
}

TEST(NavMesh, MetreWideDoorwaysStayOpenAndNarrowGapsClose) {
    // Two rooms either side of a 15 cm wall at x = 3; the gap is slid across the voxel grid,
    // since where a wall falls between cells decides how much of a tight gap survives.
    struct Case {
        float width;
        bool open;
    };
    const Case cases[] = {{1.0f, true}, {1.2f, true}, {0.6f, false}};
    for (const Case& c : cases) {
        for (float offset = 0.0f; offset < 0.12f; offset += 0.02f) {
            SCOPED_TRACE(testing::Message() << "doorway " << c.width << " at offset " << offset);
            std::vector<glm::vec3> v;
            std::vector<int> i;
            appendBox(v, i, {3, -0.1f, 2}, {3, 0.1f, 2});
            const float low = 2 + offset - c.width / 2, high = 2 + offset + c.width / 2;
            appendBox(v, i, {3, 1.4f, low / 2}, {0.075f, 1.4f, low / 2});
            appendBox(v, i, {3, 1.4f, (high + 4) / 2}, {0.075f, 1.4f, (4 - high) / 2});
            NavMesh mesh;
            ASSERT_TRUE(mesh.build(v, i)) << mesh.error();
            std::vector<glm::vec3> corners;
            EXPECT_EQ(mesh.findPath({1, 0, 2}, {5, 0, 2}, corners), c.open);
        }
    }
}

TEST(NavMesh, SameInputBuildsTheSameMesh) {
    TwoStoreyWorld world;
    NavMesh first, second;
    ASSERT_TRUE(first.build(world.vertices, world.indices));
    ASSERT_TRUE(second.build(world.vertices, world.indices));
    EXPECT_EQ(first.polygonCount(), second.polygonCount());
    std::vector<glm::vec3> a, b;
    ASSERT_TRUE(first.findPath({9, 0, 1}, {1, 3, 1}, a));
    ASSERT_TRUE(second.findPath({9, 0, 1}, {1, 3, 1}, b));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
}

TEST(NavMesh, SteepRampIsNotWalkableButAGentleOneIs) {
    // A 2 m wide ramp from the ground to a 1.5 m ledge; steepness set by its length.
    auto rampWorld = [](float length) {
        std::vector<glm::vec3> v;
        std::vector<int> i;
        appendBox(v, i, {-2, -0.1f, 1}, {2, 0.1f, 1});         // ground, x -4..0
        appendBox(v, i, {length + 2, 1.4f, 1}, {2, 0.1f, 1});  // ledge top at 1.5
        const int first = static_cast<int>(v.size());
        v.insert(v.end(), {{0, 0, 0}, {0, 0, 2}, {length, 1.5f, 2}, {length, 1.5f, 0}});
        i.insert(i.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        return std::pair(v, i);
    };
    std::vector<glm::vec3> corners;
    {
        auto [v, i] = rampWorld(3.0f);  // 27 degrees
        NavMesh mesh;
        ASSERT_TRUE(mesh.build(v, i)) << mesh.error();
        EXPECT_TRUE(mesh.findPath({-3, 0, 1}, {5, 1.5f, 1}, corners));
    }
    {
        auto [v, i] = rampWorld(1.0f);  // 56 degrees
        NavMesh mesh;
        ASSERT_TRUE(mesh.build(v, i)) << mesh.error();
        EXPECT_FALSE(mesh.findPath({-3, 0, 1}, {3, 1.5f, 1}, corners));
    }
}

// Obstacles on a bare 8 x 8 m floor: a bed-sized block (0.6 m, taller than a climb) and a
// bench lower than one. Given as obstacles, neither has its top on the mesh nor the floor under
// it; given as ground, the bed's top is an island and the bench a step.
TEST(NavMesh, ObstaclesBlockTheFloorAndAreNeverGround) {
    const glm::vec3 bed(2, 0.3f, 0), bedHalf(0.7f, 0.3f, 1.05f);
    const glm::vec3 bench(-2, 0.15f, 0), benchHalf(0.7f, 0.15f, 1.05f);
    std::vector<glm::vec3> vertices;
    std::vector<int> floor, pieces;
    appendBox(vertices, floor, {0, -0.1f, 0}, {4, 0.1f, 4});
    appendBox(vertices, pieces, bed, bedHalf);
    appendBox(vertices, pieces, bench, benchHalf);

    NavMesh asGround;
    std::vector<int> all = floor;
    all.insert(all.end(), pieces.begin(), pieces.end());
    ASSERT_TRUE(asGround.build(vertices, all)) << asGround.error();
    EXPECT_TRUE(asGround.isOnMesh({2, 0.6f, 0}, 0.1f));   // an island on the bed
    EXPECT_TRUE(asGround.isOnMesh({-2, 0.3f, 0}, 0.1f));  // the bench is a step
    EXPECT_FALSE(asGround.isOnMesh({2, 0, 0}, 0.1f));

    NavMesh withObstacles;
    ASSERT_TRUE(withObstacles.build(vertices, floor, pieces)) << withObstacles.error();
    for (const glm::vec3& p : {glm::vec3(2, 0.6f, 0), glm::vec3(2, 0, 0), glm::vec3(-2, 0.3f, 0),
                               glm::vec3(-2, 0, 0), glm::vec3(-2, 0, 1.3f)}) {
        EXPECT_FALSE(withObstacles.isOnMesh(p, 0.1f)) << p.x << " " << p.y << " " << p.z;
    }
    // The floor a radius beyond them stays, and a path across the bench's place goes round it.
    EXPECT_TRUE(withObstacles.isOnMesh({-2, 0, 1.6f}, 0.1f));
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(withObstacles.findPath({-3.5f, 0, 0}, {-0.5f, 0, 0}, corners));
    EXPECT_GT(corners.size(), 2u);
    for (const glm::vec3& c : corners) EXPECT_LT(c.y, 0.1f);
}

TEST(NavMesh, BadInputFailsWithAReason) {
    TwoStoreyWorld world;
    NavBuildSettings badCell;
    badCell.cellSize = 0.0f;
    NavBuildSettings badSlope;
    badSlope.maxSlopeDegrees = 95.0f;
    NavBuildSettings nanRadius;
    nanRadius.agentRadius = std::numeric_limits<float>::quiet_NaN();
    NavBuildSettings tinyCells;
    tinyCells.cellSize = 0.003f;

    std::vector<glm::vec3> wallOnly;
    std::vector<int> wallIndices;
    appendBox(wallOnly, wallIndices, {0, 1, 0}, {2, 1, 0.1f});  // tops too narrow to stand on

    struct Case {
        const char* name;
        std::vector<glm::vec3> vertices;
        std::vector<int> indices;
        NavBuildSettings settings;
        const char* mentions;
        std::vector<int> obstacles = {};
    };
    const Case cases[] = {
        {"empty", {}, {}, {}, "no geometry"},
        {"ragged indices", world.vertices, {0, 1, 2, 3}, {}, "multiple of 3"},
        {"index out of range", world.vertices, {0, 1, 99999}, {}, "99999"},
        {"negative index", world.vertices, {0, -1, 2}, {}, "-1"},
        {"not finite",
         {{0, 0, 0}, {1, std::numeric_limits<float>::infinity(), 0}, {0, 0, 1}},
         {0, 1, 2},
         {},
         "finite"},
        {"zero cell size", world.vertices, world.indices, badCell, "cell size"},
        {"slope past vertical", world.vertices, world.indices, badSlope, "slope"},
        {"radius not a number", world.vertices, world.indices, nanRadius, "radius"},
        {"grid too large", world.vertices, world.indices, tinyCells, "too large"},
        {"nothing to stand on", wallOnly, wallIndices, {}, "no walkable surface"},
        {"ragged obstacles", world.vertices, world.indices, {}, "obstacle index count", {0, 1}},
        {"obstacle out of range", world.vertices, world.indices, {}, "obstacle index 2", {0, 1, 99999}},
        {"only obstacles", world.vertices, {}, {}, "no geometry", world.indices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMesh mesh;
        ASSERT_TRUE(mesh.build(world.vertices, world.indices));  // a failed build must drop the old mesh
        EXPECT_FALSE(mesh.build(c.vertices, c.indices, c.obstacles, c.settings));
        EXPECT_FALSE(mesh.ready());
        EXPECT_NE(mesh.error().find(c.mentions), std::string::npos) << mesh.error();
        std::vector<glm::vec3> corners;
        EXPECT_FALSE(mesh.findPath({1, 0, 1}, {5, 0, 1}, corners));
        EXPECT_FALSE(mesh.isOnMesh({1, 0, 1}));
    }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A kept mesh is taken back only when it checks out; anything else (cut short, a byte changed,
// a named pipe in its place, other geometry) is built anew, with the same paths either way.
TEST(NavMeshCacheTest, AKeptMeshIsTakenBackOnlyWhenItChecksOut) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("hm-navcache-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setNavMeshCacheDirectory(dir.string());
    test::TwoStoreyWorld world;
    const glm::vec3 from(9, 0, 1), to(9, 3, 1);
    std::vector<glm::vec3> built, again;

    NavMesh first;
    ASSERT_TRUE(first.build(world.vertices, world.indices)) << first.error();
    EXPECT_FALSE(first.fromCache());
    ASSERT_TRUE(first.findPath(from, to, built));
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    const fs::path kept = fs::directory_iterator(dir)->path();

    struct Case {
        const char* what;
        std::function<void()> spoil;
        bool taken;
    };
    const Case cases[] = {
        {"intact", [] {}, true},
        {"cut short", [&] { fs::resize_file(kept, fs::file_size(kept) - 8); }, false},
        {"a byte changed",
         [&] {
             std::fstream f(kept, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(std::streamoff(fs::file_size(kept) / 2));
             f.put('\x5a');
         },
         false},
        {"a named pipe",
         [&] {
             fs::remove(kept);
             ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        c.spoil();
        NavMesh mesh;
        ASSERT_TRUE(mesh.build(world.vertices, world.indices)) << c.what << ": " << mesh.error();
        EXPECT_EQ(mesh.fromCache(), c.taken) << c.what;
        ASSERT_TRUE(mesh.findPath(from, to, again)) << c.what;
        EXPECT_EQ(again, built) << c.what;
        // Whatever was there, a good copy is kept again.
        NavMesh next;
        ASSERT_TRUE(next.build(world.vertices, world.indices));
        EXPECT_TRUE(next.fromCache()) << "after " << c.what;
    }

    std::vector<glm::vec3> moved = world.vertices;
    for (auto& v : moved) v.x += 0.5f;
    NavMesh other;
    ASSERT_TRUE(other.build(moved, world.indices));
    EXPECT_FALSE(other.fromCache());

    setNavMeshCacheDirectory("");
    fs::remove_all(dir);
}

// Meshes baked with the content are read, before the cache, for exactly the geometry they were
// built from, and never written: a changed level builds its own and keeps it in the cache.
TEST(NavMeshCacheTest, ABakedMeshIsTakenForItsOwnGeometryOnly) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("hm-navbaked-" + std::to_string(::getpid()));
    const fs::path baked = root / "baked", cache = root / "cache";
    fs::remove_all(root);
    fs::create_directories(baked);
    fs::create_directories(cache);
    auto files = [](const fs::path& dir) { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
    test::TwoStoreyWorld world;
    setNavMeshCacheDirectory(baked.string());  // as the bake writes them
    NavMesh bake;
    ASSERT_TRUE(bake.build(world.vertices, world.indices)) << bake.error();
    ASSERT_EQ(files(baked), 1);

    setNavMeshCacheDirectory(cache.string());
    setNavMeshBakedDirectory(baked.string());
    NavMesh shipped;
    ASSERT_TRUE(shipped.build(world.vertices, world.indices)) << shipped.error();
    EXPECT_TRUE(shipped.fromCache());
    EXPECT_EQ(files(cache), 0) << "a baked mesh was copied into the cache";

    std::vector<glm::vec3> changed = world.vertices;
    for (auto& v : changed) v.z += 0.25f;
    NavMesh edited;
    ASSERT_TRUE(edited.build(changed, world.indices)) << edited.error();
    EXPECT_FALSE(edited.fromCache()) << "a level changed since the bake took the old mesh";
    EXPECT_EQ(files(baked), 1) << "a build wrote into the baked meshes";
    EXPECT_EQ(files(cache), 1);

    setNavMeshBakedDirectory("");
    setNavMeshCacheDirectory("");
    fs::remove_all(root);
}

}  // namespace
}  // namespace hm
