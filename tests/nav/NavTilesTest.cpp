// Geometry larger than any house is built in tiles on several threads. The tiles must join into
// one walkable surface, and the mesh must not depend on how many threads built it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/nav/NavMesh.h"
#include "tests/nav/TwoStoreyWorld.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::TwoStoreyWorld;

// Copies of the house along X, far enough apart that the whole is built in tiles; some copies
// straddle the seam between two tiles (every 128 cells, 14.9 m).
constexpr float kCopyAt[] = {0.0f, 43.5f, 87.0f, 120.5f};

struct Street {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    Street() {
        const TwoStoreyWorld house;
        for (float at : kCopyAt) {
            const int base = int(vertices.size());
            for (glm::vec3 v : house.vertices) vertices.push_back(v + glm::vec3(at, 0, 0));
            for (int i : house.indices) indices.push_back(base + i);
        }
    }
};

float lengthOf(const std::vector<glm::vec3>& corners) {
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In every copy, seams or not, the way from the ground floor's far room up the stairs is there
// and as long as in the house alone.
TEST(NavTiles, EveryCopyIsWalkedAsTheHouseAlone) {
    const TwoStoreyWorld house;
    NavMesh alone;
    ASSERT_TRUE(alone.build(house.vertices, house.indices)) << alone.error();
    const glm::vec3 from(9, 0, 1), to(9, 3, 1), across(1, 0, 1);
    std::vector<glm::vec3> up, over;
    ASSERT_TRUE(alone.findPath(from, to, up));
    ASSERT_TRUE(alone.findPath(from, across, over));

    const Street street;
    NavMesh tiled;
    ASSERT_TRUE(tiled.build(street.vertices, street.indices)) << tiled.error();
    for (float at : kCopyAt) {
        SCOPED_TRACE("copy at x = " + std::to_string(at));
        const glm::vec3 offset(at, 0, 0);
        std::vector<glm::vec3> corners;
        ASSERT_TRUE(tiled.findPath(from + offset, to + offset, corners));
        EXPECT_NEAR(glm::distance(corners.back(), to + offset), 0.0f, 0.1f);
        EXPECT_NEAR(lengthOf(corners), lengthOf(up), 0.03f * lengthOf(up));
        ASSERT_TRUE(tiled.findPath(from + offset, across + offset, corners));
        EXPECT_NEAR(lengthOf(corners), lengthOf(over), 0.03f * lengthOf(over));
        EXPECT_TRUE(tiled.isOnMesh(glm::vec3(5, 0, 1) + offset));
        EXPECT_FALSE(tiled.isOnMesh(glm::vec3(TwoStoreyWorld::wallX, 0, 0.5f) + offset)) << "inside the wall";
    }
    // The copies stand apart: no way from one to the next.
    std::vector<glm::vec3> corners;
    EXPECT_FALSE(tiled.findPath(from, from + glm::vec3(kCopyAt[1], 0, 0), corners));
}

// One thread or several, the same tiles to the byte; kept on disk they are taken back whole, and a
// spoiled file is built anew.
TEST(NavTiles, TheSameMeshWhateverTheThreadsAndKeptWhole) {
    const fs::path root = fs::temp_directory_path() / ("hm-navtiles-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const Street street;
    const glm::vec3 from = glm::vec3(9, 0, 1) + glm::vec3(kCopyAt[1], 0, 0), to = from + glm::vec3(0, 3, 0);
    std::vector<std::string> files;
    std::vector<glm::vec3> built;
    int polygons = 0;
    for (int threads : {1, 2, 5}) {
        const fs::path dir = root / std::to_string(threads);
        fs::create_directories(dir);
        setNavMeshCacheDirectory(dir.string());
        setNavMeshBuildThreads(threads);
        NavMesh mesh;
        ASSERT_TRUE(mesh.build(street.vertices, street.indices)) << mesh.error();
        EXPECT_FALSE(mesh.fromCache());
        ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        files.push_back(contents(fs::directory_iterator(dir)->path()));
        if (threads == 1) {
            ASSERT_TRUE(mesh.findPath(from, to, built));
            polygons = mesh.polygonCount();
        }
    }
    setNavMeshBuildThreads(0);
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);

    const fs::path kept = fs::directory_iterator(root / "5")->path();
    NavMesh again;
    ASSERT_TRUE(again.build(street.vertices, street.indices));
    EXPECT_TRUE(again.fromCache());
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(again.findPath(from, to, corners));
    EXPECT_EQ(corners, built);
    EXPECT_EQ(again.polygonCount(), polygons);

    {
        std::fstream f(kept, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(fs::file_size(kept) - 16));
        f.put('\x5a');
    }
    NavMesh rebuilt;
    ASSERT_TRUE(rebuilt.build(street.vertices, street.indices)) << rebuilt.error();
    EXPECT_FALSE(rebuilt.fromCache());
    ASSERT_TRUE(rebuilt.findPath(from, to, corners));
    EXPECT_EQ(corners, built);
    EXPECT_EQ(contents(kept), files[0]) << "a good copy is kept again";

    setNavMeshCacheDirectory("");
    fs::remove_all(root);
}

}  // namespace
}  // namespace hm
