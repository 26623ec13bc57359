/*
 * Turns a triangle soup into packed Detour tile data by way of Recast. settingsProblem() and
 * flattenInput() check the input and must come first, since build() does not call them. build()
 * sizes a cell grid and then makes either one tile over a small level or many bordered tiles,
 * shared among threads, for a large one. Both routes run the same stages: rasterize and filter,
 * split into regions, make polygons, pack. Problems travel as strings, an empty one meaning
 * success, and the packed data belongs to the Built result until it is released.
 */
#include "platform/nav/NavBuild.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

#include "DetourAlloc.h"
#include "DetourNavMeshBuilder.h"
#include "Recast.h"
#include "platform/nav/NavLedges.h"

namespace hm::navbuild {

namespace {

// Also a marker: buildTile() compares a tile's problem with this text to tell an empty tile from a
// failed one.
const char* const kNoSurface = "no walkable surface in the geometry";

// Keeps the first error Recast reports, which names the stage that failed.
class BuildContext : public rcContext {
  public:
    // Passing true turns the context's log on; without it Recast does not call doLog() and
    // failures would carry no reason.
    BuildContext() : rcContext(true) {}
    std::string firstError;

  protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        // Copied by length into a string, because Recast's message buffer does not outlive the
        // call.
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(message, length);
    }
};

// This and the deleters after it pair each Recast object with its own free function, so early
// returns release it.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Lengths become whole cells. The small bias keeps 0.45 / 0.05 at 9 cells, not 8.999 -> 8.
int cellsAtLeast(float length, float cell) {
    // Rounding up keeps a clearance from being undercut: 0.35 m in cells of 0.1 m is 3.5, so 4
    // cells.
    return static_cast<int>(std::ceil(length / cell - 1e-3f));
}
int cellsAtMost(float length, float cell) {
    // Rounding down keeps a limit from being exceeded: 0.5 m in cells of 0.2 m is 2.5, so 2 cells,
    // or 0.4 m.
    return static_cast<int>(std::floor(length / cell + 1e-3f));
}


}  // namespace

// Returns the first rule that is broken. The cell sizes are tested first because the cell counts
// further down divide by them.
std::string settingsProblem(const NavBuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(s.cellSize)) return "cell size must be above zero";
    if (!positive(s.cellHeight)) return "cell height must be above zero";
    if (!std::isfinite(s.agentRadius) || s.agentRadius < 0.0f) return "agent radius must not be negative";
    if (!positive(s.agentHeight)) return "agent height must be above zero";
    if (!std::isfinite(s.maxClimb) || s.maxClimb < 0.0f) return "max climb must not be negative";
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // The later checks use the same form.
    if (!(s.maxSlopeDegrees >= 0.0f && s.maxSlopeDegrees < 90.0f)) return "max slope must be 0 to 90 degrees";
    // With cells of 0.2 m an agent of 0.5 m gives 2.5, rounded up to 3, and passes; one of 0.4 m
    // gives 2 and is refused.
    if (cellsAtLeast(s.agentHeight, s.cellHeight) < 3) return "agent height must span at least 3 cells";
    if (cellsAtLeast(s.agentRadius, s.cellSize) > 254) return "agent radius is too many cells wide";
    if (!(s.minRegionSize >= 0.0f) || !(s.mergeRegionSize >= 0.0f))
        return "region sizes must not be negative";
    if (!(s.maxEdgeLength >= 0.0f) || !(s.maxEdgeError >= 0.0f)) return "edge limits must not be negative";
    if (!(s.detailSampleDistance >= 0.0f) || !(s.detailSampleMaxError >= 0.0f))
        return "detail settings must not be negative";
    return {};
}

std::string flattenInput(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                         const std::vector<int>& obstacleIndices, std::vector<float>& coordinates) {
    if (vertices.empty() || indices.empty()) return "no geometry";
    // A coordinate's position in the flat array, three times the vertex number, has to fit an int:
    // 2147483647 / 3 allows 715827882 vertices.
    if (vertices.size() > static_cast<std::size_t>(INT32_MAX / 3)) return "too many vertices";
    // Ground triangles are required but obstacles are not: an empty obstacle list passes both
    // tests.
    for (const auto* list : {&indices, &obstacleIndices}) {
        const std::string what = list == &indices ? "index" : "obstacle index";
        if (list->size() % 3 != 0)
            return what + " count " + std::to_string(list->size()) + " is not a multiple of 3";
        for (std::size_t i = 0; i < list->size(); ++i) {
            const int v = (*list)[i];
            if (v < 0 || static_cast<std::size_t>(v) >= vertices.size()) {
                return what + " " + std::to_string(i) + " refers to vertex " + std::to_string(v) + " of " +
                       std::to_string(vertices.size());
            }
        }
    }
    // Points are appended, so `coordinates` must come in empty for the indices to match it. After
    // an error it may be partly filled.
    coordinates.reserve(vertices.size() * 3);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3& v = vertices[i];
        // The grid is sized from the bounds of all points, so one infinite or NaN vertex would
        // spoil it even if no triangle used it.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return "vertex " + std::to_string(i) + " is not a finite number";
        }
        coordinates.insert(coordinates.end(), {v.x, v.y, v.z});
    }
    return {};
}


namespace {

// Recast's configuration: the settings in cells, the grid over the geometry's bounds. Why not,
// when the grid is too large to build.
std::string recastConfig(const NavBuildSettings& settings, const std::vector<float>& coordinates,
                         rcConfig& config) {
    config.cs = settings.cellSize;
    config.ch = settings.cellHeight;
    config.walkableSlopeAngle = settings.maxSlopeDegrees;
    // Height and radius round up while the climb rounds down, so whole cells make the surface
    // stricter rather than looser.
    config.walkableHeight = cellsAtLeast(settings.agentHeight, settings.cellHeight);
    config.walkableClimb = cellsAtMost(settings.maxClimb, settings.cellHeight);
    config.walkableRadius = cellsAtLeast(settings.agentRadius, settings.cellSize);
    // Less than one cell truncates to 0, which Recast takes as no limit on edge length.
    config.maxEdgeLen = static_cast<int>(settings.maxEdgeLength / settings.cellSize);
    config.maxSimplificationError = settings.maxEdgeError;
    const float minCells = settings.minRegionSize / settings.cellSize;
    const float mergeCells = settings.mergeRegionSize / settings.cellSize;
    // The settings give the side of a square and Recast wants its area in cells: a size of 2 in
    // cells of 0.25 is 8 cells along, so 64.
    config.minRegionArea = static_cast<int>(minCells * minCells);
    config.mergeRegionArea = static_cast<int>(mergeCells * mergeCells);
    // Six is Detour's own limit (DT_VERTS_PER_POLYGON); it refuses to pack polygons with more.
    config.maxVertsPerPoly = 6;
    // The setting counts cells and Recast wants a length: 6 in cells of 0.05 gives 0.3. Zero turns
    // the extra height samples off.
    config.detailSampleDist =
        settings.detailSampleDistance < 0.9f ? 0.0f : settings.cellSize * settings.detailSampleDistance;
    config.detailSampleMaxError = settings.detailSampleMaxError;
    // The bounds take in every vertex, used by a triangle or not, so one stray point enlarges the
    // grid.
    rcCalcBounds(coordinates.data(), static_cast<int>(coordinates.size() / 3), config.bmin, config.bmax);
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
    // Memory and time grow with the grid; a tiled build skips empty tiles but still visits every
    // column of the others.
    constexpr long long maxColumns = 2048LL * 2048LL;
    if (config.width <= 0 || config.height <= 0) return "geometry has no extent across";
    // Widened before multiplying, since two sides of 65534 would overflow an int. The cap is
    // 4194304 columns: 4000 x 1000 passes, 3000 x 1500 does not.
    if (config.width > 0xfffe || config.height > 0xfffe ||
        static_cast<long long>(config.width) * config.height > maxColumns) {
        return "level is " + std::to_string(config.width) + " x " + std::to_string(config.height) +
               " cells, too large to build at this cell size";
    }
    return {};
}

// A stage that failed, with the first error Recast gave for it.
std::string failedAt(const BuildContext& context, const char* stage) {
    return std::string(stage) + (context.firstError.empty() ? "" : ": " + context.firstError);
}

// The walkable surface: the triangles and obstacles rasterized into spans, filtered to where an
// agent stands and fits, compacted and kept the agent's radius off the walls.
std::string walkableSurface(BuildContext& context, const rcConfig& config,
                            const std::vector<float>& coordinates, const std::vector<int>& indices,
                            const std::vector<int>& obstacleIndices,
                            std::unique_ptr<rcCompactHeightfield, CompactDeleter>& compact) {
    const int vertexCount = static_cast<int>(coordinates.size() / 3);
    const int triangleCount = static_cast<int>(indices.size() / 3);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin,
                                       config.bmax, config.cs, config.ch)) {
        return failedAt(context, "could not make the height field");
    }
    std::vector<unsigned char> areas(triangleCount, RC_NULL_AREA);
    // Raises only triangles whose normal points up steeply enough, so winding matters as well as
    // slope. The others keep the null area and still go in as solid spans that block.
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, coordinates.data(), vertexCount,
                            indices.data(), triangleCount, areas.data());
    if (!rcRasterizeTriangles(&context, coordinates.data(), vertexCount, indices.data(), areas.data(),
                              triangleCount, *solid, config.walkableClimb)) {
        return failedAt(context, "could not rasterize the geometry");
    }
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
    // Obstacles go in after that filter, which would make the top of anything lower than a climb
    // a step. Their spans are never ground, and with no merge threshold a column where one meets
    // the floor keeps the obstacle's area even when its top is within a climb of the floor.
    const int obstacleCount = static_cast<int>(obstacleIndices.size() / 3);
    if (obstacleCount > 0) {
        // assign() also resizes, as the number of obstacles has nothing to do with the number of
        // ground triangles.
        areas.assign(obstacleCount, RC_NULL_AREA);
        if (!rcRasterizeTriangles(&context, coordinates.data(), vertexCount, obstacleIndices.data(),
                                  areas.data(), obstacleCount, *solid, 0)) {
            return failedAt(context, "could not rasterize the obstacles");
        }
    }
    filterLedgeSpans(config.walkableHeight, config.walkableClimb, *solid);
    // Runs once the obstacles are in, so floor under a table lower than the agent stops being
    // walkable too.
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    compact.reset(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)) {
        return failedAt(context, "could not compact the height field");
    }
    // Freed now rather than at the end of the function, so its memory is back before the next
    // stages allocate theirs.
    solid.reset();
    // With a radius of 0 there is nothing to take off, and the surface reaches right up to the
    // walls.
    if (config.walkableRadius > 0 && !rcErodeWalkableArea(&context, config.walkableRadius, *compact)) {
        return failedAt(context, "could not keep the agent radius off the walls");
    }
    return {};
}

struct Polygons {
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> mesh;
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail;
};

// The surface split into regions, their outlines traced and made into polygons with their height
// detail. The surface goes once the polygons have it.
std::string polygonsOf(BuildContext& context, const rcConfig& config, NavPartition partition,
                       std::unique_ptr<rcCompactHeightfield, CompactDeleter>& compact, Polygons& polygons) {
    // Stays false for a partition value outside the enum, which then ends as a failure instead of
    // going on without regions.
    bool regions = false;
    switch (partition) {
        case NavPartition::Watershed:
            // Only the watershed split reads the distance field, so the other two cases do not pay
            // for it.
            if (!rcBuildDistanceField(&context, *compact))
                return failedAt(context, "could not build the distance field");
            regions = rcBuildRegions(&context, *compact, config.borderSize, config.minRegionArea, config.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regions =
                rcBuildRegionsMonotone(&context, *compact, config.borderSize, config.minRegionArea, config.mergeRegionArea);
            break;
        case NavPartition::Layers:
            // This call takes no merge size, so mergeRegionSize has no effect with layers.
            regions = rcBuildLayerRegions(&context, *compact, config.borderSize, config.minRegionArea);
            break;
    }
    if (!regions) return failedAt(context, "could not split the surface into regions");

    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours)) {
        return failedAt(context, "could not trace the region outlines");
    }
    // Recast does not count zero outlines as an error, so the case is told apart here and
    // buildTile() can treat it as an empty tile.
    if (contours->nconts == 0) return kNoSurface;

    polygons.mesh.reset(rcAllocPolyMesh());
    if (!polygons.mesh || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polygons.mesh)) {
        return failedAt(context, "could not build polygons");
    }
    polygons.detail.reset(rcAllocPolyMeshDetail());
    if (!polygons.detail ||
        !rcBuildPolyMeshDetail(&context, *polygons.mesh, *compact, config.detailSampleDist,
                               config.detailSampleMaxError, *polygons.detail)) {
        return failedAt(context, "could not build the height detail");
    }
    compact.reset();
    contours.reset();

    rcPolyMesh& mesh = *polygons.mesh;
    if (mesh.npolys == 0) return kNoSurface;
    // Polygon corners are 16-bit indices and 0xffff marks an unused one, so 65534 vertices is the
    // most that passes.
    if (mesh.nverts >= 0xffff) return "too many polygon vertices for one tile";
    for (int i = 0; i < mesh.npolys; ++i) {
        // One kind of ground: everything walkable costs the same.
        if (mesh.areas[i] == RC_WALKABLE_AREA) mesh.areas[i] = 0;
        // Detour's default query filter passes over a polygon whose flags match none it includes,
        // so each polygon needs a flag set.
        mesh.flags[i] = kWalkFlag;
    }
    return {};
}

// Detour's tile data for the polygons; false when Detour cannot pack them.
bool packDetourData(const Polygons& polygons, const rcConfig& config, const NavBuildSettings& settings,
                    int tileX, int tileY, unsigned char*& data, int& dataSize) {
    const rcPolyMesh& mesh = *polygons.mesh;
    const rcPolyMeshDetail& detail = *polygons.detail;
    // Zeroed first, so the fields not filled in below, such as the off-mesh connections, mean
    // none.
    dtNavMeshCreateParams params{};
    params.verts = mesh.verts;
    params.vertCount = mesh.nverts;
    params.polys = mesh.polys;
    params.polyAreas = mesh.areas;
    params.polyFlags = mesh.flags;
    params.polyCount = mesh.npolys;
    params.nvp = mesh.nvp;
    params.detailMeshes = detail.meshes;
    params.detailVerts = detail.verts;
    params.detailVertsCount = detail.nverts;
    params.detailTris = detail.tris;
    params.detailTriCount = detail.ntris;
    // Detour wants these three as lengths, so they come from the settings and not from the cell
    // counts in `config`.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.maxClimb;
    // The mesh's own bounds, not those in `config`: for a bordered tile Recast has already taken
    // the border off them.
    rcVcopy(params.bmin, mesh.bmin);
    rcVcopy(params.bmax, mesh.bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.tileX = tileX;
    params.tileY = tileY;
    params.buildBvTree = true;
    // On success Detour allocates `data` and the caller owns it; it must go back through dtFree(),
    // as Built::release() does.
    return dtCreateNavMeshData(&params, &data, &dataSize);
}


// Runs job(0) .. job(count - 1) on up to `threads` threads, this one among them. Each job writes
// only its own results, so how they are shared out changes nothing but the time.
template <class Job>
void forEachOnThreads(int count, int threads, const Job& job) {
    std::atomic<int> next{0};
    auto work = [&] {
        // fetch_add gives each index to one thread, and a thread stops at its first index past the
        // end. Five jobs on three threads leave `next` at 8.
        for (int i; (i = next.fetch_add(1)) < count;) job(i);
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread works as well: 8 threads allowed for 3 jobs start 2
    // helpers.
    for (int t = 1; t < std::min(threads, count); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers (none in a page without threads), same result
        }
    }
    work();
    // The helpers hold `next` and `job` by reference, so they must be done before this function
    // returns.
    for (std::thread& helper : helpers) helper.join();
}

// One tile's share of the geometry: the triangles whose footprint meets the tile with its border,
// in their order in the input.
struct TileJob {
    int x = 0, y = 0;
    rcConfig config{};
    std::vector<int> indices, obstacles;
    Tile tile;
    std::string problem;
};

// Hands each triangle of `from` to every tile whose bordered bounds its footprint meets, keeping
// the input's order within a tile. Only tiles near the footprint are tested.
void shareOut(const std::vector<float>& coordinates, const std::vector<int>& from, int tilesX, int tilesY,
              float tileLength, float borderLength, const float* origin, std::vector<TileJob>& jobs,
              std::vector<int> TileJob::*list) {
    auto tileOf = [&](float at, float low, int count) {
        // Clamped while still a float, since converting one outside int's range is undefined. With
        // tiles of 10 m, `low` 0 and 4 tiles, 57 gives 5, is clamped to 4 and ends as tile 3.
        const float cell = std::floor((at - low) / tileLength);
        return std::clamp(int(std::clamp(cell, -1.0f, float(count))), 0, count - 1);
    };
    // Adding to t rather than subtracting from size() matters for an empty list, where size() - 2
    // would wrap round.
    for (std::size_t t = 0; t + 2 < from.size(); t += 3) {
        float minX = coordinates[size_t(from[t]) * 3], maxX = minX;
        float minZ = coordinates[size_t(from[t]) * 3 + 2], maxZ = minZ;
        for (std::size_t k = 1; k < 3; ++k) {
            const float* v = &coordinates[size_t(from[t + k]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        // One tile more on every side than the border reaches, then the exact test.
        const int x0 = std::max(tileOf(minX - borderLength, origin[0], tilesX) - 1, 0);
        const int x1 = std::min(tileOf(maxX + borderLength, origin[0], tilesX) + 1, tilesX - 1);
        const int y0 = std::max(tileOf(minZ - borderLength, origin[2], tilesY) - 1, 0);
        const int y1 = std::min(tileOf(maxZ + borderLength, origin[2], tilesY) + 1, tilesY - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                TileJob& job = jobs[size_t(y) * size_t(tilesX) + size_t(x)];
                const rcConfig& tile = job.config;
                // The comparisons are strict, so a triangle that just touches the bordered bounds
                // is kept. Borders overlap, so one triangle may go to several tiles.
                if (maxX < tile.bmin[0] || minX > tile.bmax[0] || maxZ < tile.bmin[2] || minZ > tile.bmax[2])
                    continue;
                // The member pointer picks the ground or the obstacle list, so one function shares
                // out both.
                std::vector<int>& into = job.*list;
                into.insert(into.end(), from.begin() + std::ptrdiff_t(t), from.begin() + std::ptrdiff_t(t) + 3);
            }
    }
}

// The tile's polygons as Detour data; an empty tile gets none and no problem.
void buildTile(const NavBuildSettings& settings, const std::vector<float>& coordinates, int maxPolygons,
               TileJob& job) {
    // An exception leaving a helper thread would end the program, so running out of memory becomes
    // this tile's problem text.
    try {
        // Obstacles are never ground, so a tile that has nothing else is empty too.
        if (job.indices.empty()) return;
        BuildContext context;
        std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact;
        job.problem = walkableSurface(context, job.config, coordinates, job.indices, job.obstacles, compact);
        if (!job.problem.empty()) return;
        Polygons polygons;
        job.problem = polygonsOf(context, job.config, settings.partition, compact, polygons);
        // A tile without ground is normal in a large level; buildTiled() reports it only when no
        // tile has any.
        if (job.problem == kNoSurface) job.problem.clear();
        if (!job.problem.empty() || !polygons.mesh || polygons.mesh->npolys == 0) return;
        // A polygon's number within its tile has a fixed share of the id's bits, and more polygons
        // than this could not be addressed.
        if (polygons.mesh->npolys > maxPolygons) {
            job.problem = "too many polygons in one tile";
            return;
        }
        if (!packDetourData(polygons, job.config, settings, job.x, job.y, job.tile.data, job.tile.size)) {
            job.problem = "could not pack the mesh data";
            return;
        }
        job.tile.polygons = polygons.mesh->npolys;
    } catch (const std::bad_alloc&) {
        job.problem = "out of memory";
    }
}

// The fewest bits that can number `value` things: 1 needs 0 bits, 5 needs 3 and 8 still needs 3.
int bitsFor(unsigned int value) {
    int bits = 0;
    while ((1u << bits) < value) ++bits;
    return bits;
}

// Geometry larger than any house: tiles of kTileCells, each with a border so its edges agree with
// its neighbours', built apart (empty ones skipped) and joined by Detour.
std::string buildTiled(const NavBuildSettings& settings, const rcConfig& whole, const std::vector<float>& coordinates,
                       const std::vector<int>& indices, const std::vector<int>& obstacles, int threads,
                       Built& out) {
    // Rounded up, so a part of a tile left over at the far edge gets a tile of its own.
    const int tilesX = (whole.width + kTileCells - 1) / kTileCells;
    const int tilesY = (whole.height + kTileCells - 1) / kTileCells;
    // Detour's 32-bit polygon ids: a salt of at least 10 bits, the rest split between tile and polygon.
    const int tileBits = bitsFor(unsigned(tilesX * tilesY));
    // 20 x 15 tiles make 300, which takes 9 bits and leaves 13, or 8192 polygons per tile. The
    // floor of 12 bits allows up to 1024 tiles.
    const int polygonBits = 22 - tileBits;
    if (polygonBits < 12) return "geometry spans too many tiles";
    const float tileLength = float(kTileCells) * whole.cs;
    // As wide as the erosion reaches plus three cells, so a wall just outside a tile takes the
    // same strip away as it does in the neighbour.
    const int border = whole.walkableRadius + 3;

    std::vector<TileJob> jobs(size_t(tilesX) * size_t(tilesY));
    for (int y = 0; y < tilesY; ++y)
        for (int x = 0; x < tilesX; ++x) {
            TileJob& job = jobs[size_t(y) * size_t(tilesX) + size_t(x)];
            job.x = x;
            job.y = y;
            job.config = whole;
            job.config.tileSize = kTileCells;
            job.config.borderSize = border;
            // The border lies on both sides: a radius of 4 cells makes it 7, and the grid 14 cells
            // wider than the tile itself.
            job.config.width = job.config.height = kTileCells + 2 * border;
            // Only x and z are narrowed. Every tile keeps the whole level's y range, so heights in
            // cells count from the same base on both sides of a seam.
            job.config.bmin[0] = whole.bmin[0] + float(x) * tileLength - float(border) * whole.cs;
            job.config.bmin[2] = whole.bmin[2] + float(y) * tileLength - float(border) * whole.cs;
            job.config.bmax[0] = whole.bmin[0] + float(x + 1) * tileLength + float(border) * whole.cs;
            job.config.bmax[2] = whole.bmin[2] + float(y + 1) * tileLength + float(border) * whole.cs;
        }
    const float borderLength = float(border) * whole.cs;
    shareOut(coordinates, indices, tilesX, tilesY, tileLength, borderLength, whole.bmin, jobs, &TileJob::indices);
    shareOut(coordinates, obstacles, tilesX, tilesY, tileLength, borderLength, whole.bmin, jobs,
             &TileJob::obstacles);
    // Busiest tiles first, so the last to finish is a small one.
    std::vector<int> order;
    for (int i = 0; i < int(jobs.size()); ++i)
        if (!jobs[size_t(i)].indices.empty()) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        // Equal sizes fall back to the tile's index, which makes the order the same on every run.
        const size_t sizeA = jobs[size_t(a)].indices.size(), sizeB = jobs[size_t(b)].indices.size();
        return sizeA != sizeB ? sizeA > sizeB : a < b;
    });
    // `jobs` keeps its size while the threads run and each call touches a different entry, so no
    // lock is needed.
    forEachOnThreads(int(order.size()), threads, [&](int i) {
        buildTile(settings, coordinates, 1 << polygonBits, jobs[size_t(order[size_t(i)])]);
    });

    // The earlier result goes here whatever the tiles came to, so a failed tiled build leaves
    // `out` without tiles.
    out.release();
    out.tiled = true;
    out.params = dtNavMeshParams{};
    rcVcopy(out.params.orig, whole.bmin);
    out.params.tileWidth = tileLength;
    out.params.tileHeight = tileLength;
    // The tile count rounded up to a power of two, matching the bits set aside: 300 tiles give
    // 512.
    out.params.maxTiles = 1 << tileBits;
    out.params.maxPolys = 1 << polygonBits;
    std::string problem;
    // Goes through the tiles in grid order and not in the order they were built, so the tile list
    // and the problem reported do not depend on thread timing.
    for (TileJob& job : jobs) {
        if (problem.empty() && !job.problem.empty()) problem = job.problem;
        // Tiles that worked are handed over even when another one failed, so that the release()
        // below frees their data.
        if (job.tile.data) out.tiles.push_back(job.tile);
    }
    if (problem.empty() && out.tiles.empty()) problem = kNoSurface;
    if (!problem.empty()) out.release();
    return problem;
}

// A house: one tile over all of it.
std::string buildSingle(const NavBuildSettings& settings, const rcConfig& config,
                        const std::vector<float>& coordinates, const std::vector<int>& indices,
                        const std::vector<int>& obstacles, Built& out) {
    BuildContext context;
    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact;
    if (std::string problem = walkableSurface(context, config, coordinates, indices, obstacles, compact);
        !problem.empty())
        return problem;
    Polygons polygons;
    if (std::string problem = polygonsOf(context, config, settings.partition, compact, polygons);
        !problem.empty())
        return problem;
    Tile tile;
    if (!packDetourData(polygons, config, settings, 0, 0, tile.data, tile.size))
        return "could not pack the mesh data";
    tile.polygons = polygons.mesh->npolys;
    // Only now, with the new data in hand, is the old result freed; a failure above leaves `out`
    // as it was.
    out.release();
    out.tiled = false;
    out.tiles.push_back(tile);
    return {};
}

}  // namespace

void Built::release() {
    for (Tile& tile : tiles) dtFree(tile.data);
    // Emptying the list drops the freed pointers, so a second release() does nothing.
    tiles.clear();
}

int Built::polygonCount() const {
    int count = 0;
    for (const Tile& tile : tiles) count += tile.polygons;
    return count;
}

std::string build(const NavBuildSettings& settings, const std::vector<float>& coordinates,
                  const std::vector<int>& indices, const std::vector<int>& obstacleIndices, int threads,
                  Built& out) {
    rcConfig config{};
    if (std::string problem = recastConfig(settings, coordinates, config); !problem.empty()) return problem;
    // One long side is enough, so a long, narrow level is tiled as well.
    if (config.width >= kTiledFromCells || config.height >= kTiledFromCells)
        return buildTiled(settings, config, coordinates, indices, obstacleIndices, std::max(1, threads), out);
    return buildSingle(settings, config, coordinates, indices, obstacleIndices, out);
}

int defaultBuildThreads() {
    constexpr int kMostThreads = 8;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    // May be 0 when the number is not known; the clamp below turns that into 1.
    int cores = int(std::thread::hardware_concurrency());
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Counts the cores this thread may run on, which can be fewer than the machine has. If the
    // call fails, the hardware count stands.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
    // 0 becomes 1, 6 stays 6 and 16 becomes 8.
    return std::clamp(cores, 1, kMostThreads);
#endif
}

}  // namespace hm::navbuild
