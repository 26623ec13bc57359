#pragma once
// The navigation mesh's build, from checked input to Detour's data. Used by NavMesh; the steps
// stay out of its header so Recast's does not spread.
#include <string>
#include <vector>

#include "DetourNavMesh.h"
#include "platform/nav/NavMesh.h"

namespace hm::navbuild {

// Detour's data for one tile, allocated with dtAlloc.
struct Tile {
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};

// What a build makes: one tile over the whole geometry (every level), or, for geometry larger
// than any house, a grid of tiles laid out by `params`. Frees the tiles it still holds.
struct Built {
    bool tiled = false;
    dtNavMeshParams params{};
    std::vector<Tile> tiles;

    Built() = default;
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
    ~Built() { release(); }
    void release();
    int polygonCount() const;
};

// The flag every walkable polygon carries.
constexpr unsigned short kWalkFlag = 1;

// Geometry at least this many cells along a side is built in tiles of kTileCells a side.
constexpr int kTiledFromCells = 1024;
constexpr int kTileCells = 128;

std::string settingsProblem(const NavBuildSettings& settings);
// The input checked and laid out as the flat coordinates Recast reads; why not, when it is wrong.
std::string flattenInput(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                         const std::vector<int>& obstacleIndices, std::vector<float>& coordinates);
// Builds the mesh; "" or why not. Tiles are built on up to `threads` threads; the result is the
// same whatever their number.
std::string build(const NavBuildSettings& settings, const std::vector<float>& coordinates,
                  const std::vector<int>& indices, const std::vector<int>& obstacleIndices, int threads,
                  Built& out);

// How many threads a build may use: the cores this process may run on, at most a few.
int defaultBuildThreads();

}  // namespace hm::navbuild
