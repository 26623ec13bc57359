#include "platform/nav/NavMesh.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "DetourCommon.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "platform/nav/NavLedges.h"

namespace hm {

static_assert(sizeof(dtPolyRef) <= sizeof(NavPolygon), "polygon ids must fit");

namespace {

constexpr unsigned short walkFlag = 1;
// How far outside a polygon, seen from above, a point may be and still count as on it.
constexpr float edgeSlack = 0.01f;

// Keeps the first error Recast reports, which names the stage that failed.
class BuildContext : public rcContext {
  public:
    BuildContext() : rcContext(true) {}
    std::string firstError;

  protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(message, length);
    }
};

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
    return static_cast<int>(std::ceil(length / cell - 1e-3f));
}
int cellsAtMost(float length, float cell) {
    return static_cast<int>(std::floor(length / cell + 1e-3f));
}

// ---- Built meshes kept on disk -----------------------------------------------------------------
// A mesh is kept under a key made from everything it is built from, and taken back only when the
// key, the size and a hash of the data all agree, and the data is laid out as Detour reads it.

std::string g_cacheDirectory;
std::string g_bakedDirectory;
constexpr uint32_t kCacheFormat = 1;
constexpr int kLargestCachedMesh = 64 << 20;

struct CacheHeader {
    char magic[4];
    uint32_t format;
    uint64_t key;
    uint64_t dataHash;
    int32_t dataSize;
    int32_t polygonCount;
};

struct Hasher {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

uint64_t hashOf(const void* p, size_t n) {
    Hasher h;
    h.bytes(p, n);
    return h.h;
}

uint64_t meshKey(const std::vector<float>& coordinates, const std::vector<int>& indices,
                 const std::vector<int>& obstacles, const NavBuildSettings& s) {
    Hasher h;
    h.value(kCacheFormat);
    h.value(int(DT_NAVMESH_VERSION));
    for (float f : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlopeDegrees,
                    s.minRegionSize, s.mergeRegionSize, s.maxEdgeLength, s.maxEdgeError,
                    s.detailSampleDistance, s.detailSampleMaxError})
        h.value(f);
    h.value(int(s.partition));
    for (const auto* list : {&indices, &obstacles}) {
        h.value(list->size());
        h.bytes(list->data(), list->size() * sizeof(int));
    }
    h.value(coordinates.size());
    h.bytes(coordinates.data(), coordinates.size() * sizeof(float));
    return h.h;
}

std::string cachePath(const std::string& directory, uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "/navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return directory + name;
}

// Whether data of this size holds exactly the tile its Detour header describes.
bool laidOutAsDetourReads(const unsigned char* data, int size) {
    if (size < int(sizeof(dtMeshHeader))) return false;
    dtMeshHeader header;
    std::memcpy(&header, data, sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) return false;
    const long long counts[] = {header.vertCount,       header.polyCount,       header.maxLinkCount,
                                header.detailMeshCount, header.detailVertCount, header.detailTriCount,
                                header.bvNodeCount,     header.offMeshConCount};
    for (long long c : counts)
        if (c < 0 || c > (1 << 24)) return false;
    auto align = [](long long x) { return (x + 3) & ~3LL; };
    const long long expected =
        align(sizeof(dtMeshHeader)) + align(12LL * header.vertCount) +
        align(sizeof(dtPoly) * header.polyCount) + align(sizeof(dtLink) * header.maxLinkCount) +
        align(sizeof(dtPolyDetail) * header.detailMeshCount) + align(12LL * header.detailVertCount) +
        align(4LL * header.detailTriCount) + align(sizeof(dtBVNode) * header.bvNodeCount) +
        align(sizeof(dtOffMeshConnection) * header.offMeshConCount);
    return expected == size;
}

// The kept data for this key, allocated for Detour, or nullptr. A file that is not a regular one
// (a named pipe would block) or does not check out is passed over.
unsigned char* readCached(const std::string& directory, uint64_t key, int& size, int& polygons) {
    if (directory.empty()) return nullptr;
    int fd = ::open(cachePath(directory, key).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    unsigned char* data = nullptr;
    struct stat st {};
    CacheHeader header{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > off_t(sizeof header) &&
              st.st_size <= off_t(sizeof header) + kLargestCachedMesh &&
              ::read(fd, &header, sizeof header) == ssize_t(sizeof header) &&
              std::memcmp(header.magic, "HMNV", 4) == 0 && header.format == kCacheFormat &&
              header.key == key && header.dataSize > 0 &&
              off_t(sizeof header) + header.dataSize == st.st_size;
    if (ok) {
        data = static_cast<unsigned char*>(dtAlloc(header.dataSize, DT_ALLOC_PERM));
        ok = data && ::read(fd, data, size_t(header.dataSize)) == ssize_t(header.dataSize) &&
             hashOf(data, size_t(header.dataSize)) == header.dataHash &&
             laidOutAsDetourReads(data, header.dataSize);
    }
    ::close(fd);
    if (!ok) {
        if (data) dtFree(data);
        return nullptr;
    }
    size = header.dataSize;
    polygons = header.polygonCount;
    return data;
}

// Best effort: written whole to a file of its own, then renamed into place.
void writeCached(uint64_t key, const unsigned char* data, int size, int polygons) {
    if (g_cacheDirectory.empty()) return;
    const std::string path = cachePath(g_cacheDirectory, key),
                      temporary = path + ".part" + std::to_string(::getpid());
    CacheHeader header{{'H', 'M', 'N', 'V'}, kCacheFormat, key, hashOf(data, size_t(size)), size, polygons};
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    bool ok = std::fwrite(&header, sizeof header, 1, f) == 1 && std::fwrite(data, size_t(size), 1, f) == 1;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

std::string settingsProblem(const NavBuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(s.cellSize)) return "cell size must be above zero";
    if (!positive(s.cellHeight)) return "cell height must be above zero";
    if (!std::isfinite(s.agentRadius) || s.agentRadius < 0.0f) return "agent radius must not be negative";
    if (!positive(s.agentHeight)) return "agent height must be above zero";
    if (!std::isfinite(s.maxClimb) || s.maxClimb < 0.0f) return "max climb must not be negative";
    if (!(s.maxSlopeDegrees >= 0.0f && s.maxSlopeDegrees < 90.0f)) return "max slope must be 0 to 90 degrees";
    if (cellsAtLeast(s.agentHeight, s.cellHeight) < 3) return "agent height must span at least 3 cells";
    if (cellsAtLeast(s.agentRadius, s.cellSize) > 254) return "agent radius is too many cells wide";
    if (!(s.minRegionSize >= 0.0f) || !(s.mergeRegionSize >= 0.0f))
        return "region sizes must not be negative";
    if (!(s.maxEdgeLength >= 0.0f) || !(s.maxEdgeError >= 0.0f)) return "edge limits must not be negative";
    if (!(s.detailSampleDistance >= 0.0f) || !(s.detailSampleMaxError >= 0.0f))
        return "detail settings must not be negative";
    return {};
}

// ---- The steps of a build ------------------------------------------------------------------------

// The input checked and laid out as the flat coordinates Recast reads; why not, when it is wrong.
std::string flattenInput(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                         const std::vector<int>& obstacleIndices, std::vector<float>& coordinates) {
    if (vertices.empty() || indices.empty()) return "no geometry";
    if (vertices.size() > static_cast<std::size_t>(INT32_MAX / 3)) return "too many vertices";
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
    coordinates.reserve(vertices.size() * 3);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return "vertex " + std::to_string(i) + " is not a finite number";
        }
        coordinates.insert(coordinates.end(), {v.x, v.y, v.z});
    }
    return {};
}

// Recast's configuration: the settings in cells, the grid over the geometry's bounds. Why not,
// when the grid is too large for one tile.
std::string recastConfig(const NavBuildSettings& settings, const std::vector<float>& coordinates,
                         rcConfig& config) {
    config.cs = settings.cellSize;
    config.ch = settings.cellHeight;
    config.walkableSlopeAngle = settings.maxSlopeDegrees;
    config.walkableHeight = cellsAtLeast(settings.agentHeight, settings.cellHeight);
    config.walkableClimb = cellsAtMost(settings.maxClimb, settings.cellHeight);
    config.walkableRadius = cellsAtLeast(settings.agentRadius, settings.cellSize);
    config.maxEdgeLen = static_cast<int>(settings.maxEdgeLength / settings.cellSize);
    config.maxSimplificationError = settings.maxEdgeError;
    const float minCells = settings.minRegionSize / settings.cellSize;
    const float mergeCells = settings.mergeRegionSize / settings.cellSize;
    config.minRegionArea = static_cast<int>(minCells * minCells);
    config.mergeRegionArea = static_cast<int>(mergeCells * mergeCells);
    config.maxVertsPerPoly = 6;
    config.detailSampleDist =
        settings.detailSampleDistance < 0.9f ? 0.0f : settings.cellSize * settings.detailSampleDistance;
    config.detailSampleMaxError = settings.detailSampleMaxError;
    rcCalcBounds(coordinates.data(), static_cast<int>(coordinates.size() / 3), config.bmin, config.bmax);
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
    // One tile: its vertices are 16-bit cell coordinates, and memory grows with the grid.
    constexpr long long maxColumns = 2048LL * 2048LL;
    if (config.width <= 0 || config.height <= 0) return "geometry has no extent across";
    if (config.width > 0xfffe || config.height > 0xfffe ||
        static_cast<long long>(config.width) * config.height > maxColumns) {
        return "level is " + std::to_string(config.width) + " x " + std::to_string(config.height) +
               " cells, too large for one tile at this cell size";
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
        areas.assign(obstacleCount, RC_NULL_AREA);
        if (!rcRasterizeTriangles(&context, coordinates.data(), vertexCount, obstacleIndices.data(),
                                  areas.data(), obstacleCount, *solid, 0)) {
            return failedAt(context, "could not rasterize the obstacles");
        }
    }
    filterLedgeSpans(config.walkableHeight, config.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    compact.reset(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)) {
        return failedAt(context, "could not compact the height field");
    }
    solid.reset();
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
    bool regions = false;
    switch (partition) {
        case NavPartition::Watershed:
            if (!rcBuildDistanceField(&context, *compact))
                return failedAt(context, "could not build the distance field");
            regions = rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regions =
                rcBuildRegionsMonotone(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea);
            break;
        case NavPartition::Layers:
            regions = rcBuildLayerRegions(&context, *compact, 0, config.minRegionArea);
            break;
    }
    if (!regions) return failedAt(context, "could not split the surface into regions");

    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours)) {
        return failedAt(context, "could not trace the region outlines");
    }
    if (contours->nconts == 0) return "no walkable surface in the geometry";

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
    if (mesh.npolys == 0) return "no walkable surface in the geometry";
    if (mesh.nverts >= 0xffff) return "too many polygon vertices for one tile";
    for (int i = 0; i < mesh.npolys; ++i) {
        // One kind of ground: everything walkable costs the same.
        if (mesh.areas[i] == RC_WALKABLE_AREA) mesh.areas[i] = 0;
        mesh.flags[i] = walkFlag;
    }
    return {};
}

// Detour's tile data for the polygons; false when Detour cannot pack them.
bool packDetourData(const Polygons& polygons, const rcConfig& config, const NavBuildSettings& settings,
                    unsigned char*& data, int& dataSize) {
    const rcPolyMesh& mesh = *polygons.mesh;
    const rcPolyMeshDetail& detail = *polygons.detail;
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
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.maxClimb;
    rcVcopy(params.bmin, mesh.bmin);
    rcVcopy(params.bmax, mesh.bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.buildBvTree = true;
    return dtCreateNavMeshData(&params, &data, &dataSize);
}

// Detour's own nearest-polygon search counts any polygon within a climb's height above or
// below as "at" the point, so on stairs beside a floor it may pick the wrong one. These pick by
// true distance to the detail surface instead.
class NearestPolygon : public dtPolyQuery {
  public:
    NearestPolygon(const dtNavMeshQuery& query, const float* center, const float* extents)
        : query_(query), center_(center), extents_(extents) {}
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* polygons, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(polygons[i], center_, closest, nullptr))) continue;
            // Polygons come by bounding box; their surface may still lie outside the box.
            bool inside = true;
            for (int axis = 0; axis < 3; ++axis) {
                inside = inside && std::abs(closest[axis] - center_[axis]) <= extents_[axis] + 1e-4f;
            }
            if (!inside) continue;
            const float distance = dtVdistSqr(center_, closest);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = polygons[i];
                dtVcopy(bestPoint, closest);
            }
        }
    }
    dtPolyRef best = 0;
    float bestPoint[3] = {};
    float bestDistance = std::numeric_limits<float>::max();

  private:
    const dtNavMeshQuery& query_;
    const float* center_;
    const float* extents_;
};

class SurfaceUnder : public dtPolyQuery {
  public:
    SurfaceUnder(const dtNavMeshQuery& query, const float* center, float across, float vertical)
        : query_(query), center_(center), across_(across), vertical_(vertical) {}
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* polygons, int count) override {
        for (int i = 0; i < count && !found; ++i) {
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(polygons[i], center_, closest, nullptr))) continue;
            found = std::hypot(closest[0] - center_[0], closest[2] - center_[2]) <= across_ &&
                    std::abs(closest[1] - center_[1]) <= vertical_;
        }
    }
    bool found = false;

  private:
    const dtNavMeshQuery& query_;
    const float* center_;
    float across_, vertical_;
};

}  // namespace

struct NavMesh::Detour {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polygonCount = 0;
    // Search buffers, kept here so queries never allocate.
    dtPolyRef pathPolygons[maxPathPolygons];
    float straightPath[maxPathCorners * 3];
    unsigned char straightFlags[maxPathCorners];
    dtPolyRef straightPolygons[maxPathCorners];

    ~Detour() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

bool NavMesh::ready() const {
    return detour_ != nullptr;
}
void NavMesh::clear() {
    detour_.reset();
    readFrom_.clear();
}
int NavMesh::polygonCount() const {
    return detour_ ? detour_->polygonCount : 0;
}

bool NavMesh::build(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                    const NavBuildSettings& settings) {
    return build(vertices, indices, {}, settings);
}

bool NavMesh::build(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                    const std::vector<int>& obstacleIndices, const NavBuildSettings& settings) {
    clear();
    settings_ = settings;
    error_.clear();
    auto fail = [this](const std::string& why) {
        error_ = "navigation mesh: " + why;
        return false;
    };

    if (std::string problem = settingsProblem(settings); !problem.empty()) return fail(problem);
    std::vector<float> coordinates;
    if (std::string problem = flattenInput(vertices, indices, obstacleIndices, coordinates); !problem.empty())
        return fail(problem);

    const uint64_t key = meshKey(coordinates, indices, obstacleIndices, settings);
    for (const std::string* directory : {&g_bakedDirectory, &g_cacheDirectory}) {
        int size = 0, polygons = 0;
        if (unsigned char* kept = readCached(*directory, key, size, polygons)) {
            if (adopt(kept, size, polygons)) {
                readFrom_ = *directory;
                return true;
            }
            clear();
            error_.clear();
        }
    }

    rcConfig config{};
    if (std::string problem = recastConfig(settings, coordinates, config); !problem.empty())
        return fail(problem);
    BuildContext context;
    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact;
    if (std::string problem =
            walkableSurface(context, config, coordinates, indices, obstacleIndices, compact);
        !problem.empty())
        return fail(problem);
    Polygons polygons;
    if (std::string problem = polygonsOf(context, config, settings.partition, compact, polygons);
        !problem.empty())
        return fail(problem);

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!packDetourData(polygons, config, settings, data, dataSize))
        return fail("could not pack the mesh data");
    // Before Detour takes it: loading writes links into the data.
    writeCached(key, data, dataSize, polygons.mesh->npolys);
    return adopt(data, dataSize, polygons.mesh->npolys);
}

bool NavMesh::adopt(unsigned char* data, int dataSize, int polygonCount) {
    auto fail = [this](const std::string& why) {
        error_ = "navigation mesh: " + why;
        return false;
    };
    auto detour = std::make_unique<Detour>();
    detour->mesh = dtAllocNavMesh();
    if (!detour->mesh) {
        dtFree(data);
        return fail("out of memory");
    }
    if (dtStatusFailed(detour->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("could not load the mesh data");
    }
    detour->polygonCount = polygonCount;
    // One search node per polygon is enough for any path on this mesh.
    const int nodes = std::clamp(detour->polygonCount + 16, 1024, 65535);
    detour->query = dtAllocNavMeshQuery();
    if (!detour->query || dtStatusFailed(detour->query->init(detour->mesh, nodes))) {
        return fail("could not set up path queries");
    }
    detour->filter.setIncludeFlags(walkFlag);
    detour->filter.setExcludeFlags(0);
    detour_ = std::move(detour);
    return true;
}

void setNavMeshCacheDirectory(std::string directory) {
    g_cacheDirectory = std::move(directory);
}

void setNavMeshBakedDirectory(std::string directory) {
    g_bakedDirectory = std::move(directory);
}

bool navMeshKeptOnDisk() {
    return !g_bakedDirectory.empty() || !g_cacheDirectory.empty();
}

bool NavMesh::locate(const glm::vec3& point, NavPoint& result) const {
    return locate(point, searchExtents_, result);
}

bool NavMesh::locate(const glm::vec3& point, const glm::vec3& halfExtents, NavPoint& result) const {
    if (!detour_) return false;
    const float center[3] = {point.x, point.y, point.z};
    const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    NearestPolygon nearest(*detour_->query, center, extents);
    if (dtStatusFailed(detour_->query->queryPolygons(center, extents, &detour_->filter, &nearest)) ||
        nearest.best == 0) {
        return false;
    }
    result.position = glm::vec3(nearest.bestPoint[0], nearest.bestPoint[1], nearest.bestPoint[2]);
    result.polygon = nearest.best;
    return true;
}

bool NavMesh::nearestPoint(const glm::vec3& point, glm::vec3& result) const {
    NavPoint located;
    if (!locate(point, located)) return false;
    result = located.position;
    return true;
}

bool NavMesh::isOnMesh(const glm::vec3& point, float verticalTolerance) const {
    if (!detour_) return false;
    // A point on a polygon's edge (where paths and moves along walls put agents) is on the mesh,
    // even when rounding puts it a hair outside.
    verticalTolerance = std::max(verticalTolerance, 0.0f);
    const float center[3] = {point.x, point.y, point.z};
    const float extents[3] = {edgeSlack, verticalTolerance, edgeSlack};
    SurfaceUnder surface(*detour_->query, center, edgeSlack, verticalTolerance);
    return dtStatusSucceed(detour_->query->queryPolygons(center, extents, &detour_->filter, &surface)) &&
           surface.found;
}

bool NavMesh::findPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) const {
    corners.clear();
    NavPoint start, goal;
    if (!locate(from, start) || !locate(to, goal)) return false;
    return findPath(start, goal, corners);
}

bool NavMesh::findPath(const NavPoint& from, const NavPoint& to, std::vector<glm::vec3>& corners) const {
    corners.clear();
    if (!detour_ || !from.valid() || !to.valid()) return false;
    dtNavMeshQuery& query = *detour_->query;
    const auto startPolygon = static_cast<dtPolyRef>(from.polygon);
    const auto goalPolygon = static_cast<dtPolyRef>(to.polygon);
    const float start[3] = {from.position.x, from.position.y, from.position.z};
    const float goal[3] = {to.position.x, to.position.y, to.position.z};
    int polygonCount = 0;
    const dtStatus status = query.findPath(startPolygon, goalPolygon, start, goal, &detour_->filter,
                                           detour_->pathPolygons, &polygonCount, maxPathPolygons);
    // A partial result ends at the polygon closest to an unreachable goal: treat it as no path.
    if (dtStatusFailed(status) || polygonCount == 0 ||
        detour_->pathPolygons[polygonCount - 1] != goalPolygon) {
        return false;
    }
    int cornerCount = 0;
    const dtStatus straight = query.findStraightPath(start, goal, detour_->pathPolygons, polygonCount,
                                                     detour_->straightPath, detour_->straightFlags,
                                                     detour_->straightPolygons, &cornerCount, maxPathCorners);
    if (dtStatusFailed(straight) || cornerCount == 0 || dtStatusDetail(straight, DT_BUFFER_TOO_SMALL))
        return false;
    for (int i = 0; i < cornerCount; ++i) {
        const float* p = &detour_->straightPath[i * 3];
        corners.emplace_back(p[0], p[1], p[2]);
    }
    return true;
}

NavPoint NavMesh::moveAlongSurface(const NavPoint& from, const glm::vec3& target) const {
    if (!detour_ || !from.valid()) return from;
    constexpr int maxVisited = 32;
    dtPolyRef visited[maxVisited];
    int visitedCount = 0;
    float result[3];
    const float start[3] = {from.position.x, from.position.y, from.position.z};
    const float end[3] = {target.x, target.y, target.z};
    const dtStatus status =
        detour_->query->moveAlongSurface(static_cast<dtPolyRef>(from.polygon), start, end, &detour_->filter,
                                         result, visited, &visitedCount, maxVisited);
    if (dtStatusFailed(status) || visitedCount == 0) return from;
    NavPoint moved;
    moved.position = glm::vec3(result[0], result[1], result[2]);
    if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
        // The list was cut before the polygon the move ended on; find it again.
        if (!locate(moved.position, glm::vec3(0.1f, settings_.maxClimb + 0.1f, 0.1f), moved)) return from;
        return moved;
    }
    moved.polygon = visited[visitedCount - 1];
    // The move result lies on the polygon's coarse outline; its true height is on the detail
    // surface, which the closest point on the polygon reads (also right on an edge).
    float onSurface[3];
    if (dtStatusSucceed(
            detour_->query->closestPointOnPoly(visited[visitedCount - 1], result, onSurface, nullptr))) {
        moved.position.y = onSurface[1];
    }
    return moved;
}

bool NavMesh::surfaceHeight(NavPolygon polygon, const glm::vec3& point, float& height) const {
    if (!detour_ || polygon == 0) return false;
    const float p[3] = {point.x, point.y, point.z};
    float closest[3];
    if (dtStatusFailed(
            detour_->query->closestPointOnPoly(static_cast<dtPolyRef>(polygon), p, closest, nullptr))) {
        return false;
    }
    // Right on an edge counts as over the polygon.
    if (std::hypot(closest[0] - p[0], closest[2] - p[2]) > edgeSlack) return false;
    height = closest[1];
    return true;
}

}  // namespace hm
