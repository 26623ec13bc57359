/*
 * Builds a navigation mesh or takes it back from disk, and answers position, path and movement
 * queries on it through Detour. A build checks and flattens the input, hashes it into a key, tries
 * the baked and then the cache directory, and otherwise builds afresh and writes the result to the
 * cache. Whichever way the data came, `adopt` hands it to Detour and makes the mesh ready. Queries
 * start from `locate`, which ties a point to a polygon; paths and moves carry on from that pair.
 * Path searches write to buffers held with the mesh, so two must not run on one mesh at once.
 */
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
#include "platform/nav/NavBuild.h"

namespace hm {

static_assert(sizeof(dtPolyRef) <= sizeof(NavPolygon), "polygon ids must fit");

namespace {

// How far outside a polygon, seen from above, a point may be and still count as on it.
constexpr float edgeSlack = 0.01f;

// ---- Built meshes kept on disk -----------------------------------------------------------------
// A mesh is kept under a key made from everything it is built from, and taken back only when the
// key, the size and a hash of the data all agree, and the data is laid out as Detour reads it.

std::string g_cacheDirectory;
// Searched before the cache directory, and read but not written here: new meshes go to
// `g_cacheDirectory`.
std::string g_bakedDirectory;
int g_buildThreads = 0;  // 0: as many as the machine gives
// Part of both the key and the header. Raise it when the build steps or the file layout change,
// since the key covers the input and not the code that works on it; otherwise old meshes would
// still match.
constexpr uint32_t kCacheFormat = 1;
// 64 MiB of payload. Writer and reader share the limit, and it keeps the size well within the
// header's `int32_t`.
constexpr int kLargestCachedMesh = 64 << 20;

// Written and read as raw bytes, so field order and sizes are the file format. The last letter of
// `magic` tells the two payloads apart: "HMNV" is a single tile's data, "HMNT" a `TiledLayout`
// with sizes and tiles.
struct CacheHeader {
    char magic[4];
    uint32_t format;
    uint64_t key;
    uint64_t dataHash;
    int32_t dataSize;
    int32_t polygonCount;
};

// The state runs on from call to call, so the order in which values are fed in is part of the
// hash. Overflow in the multiplication wraps, as unsigned arithmetic does.
struct Hasher {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the object's raw bytes, so it suits plain types without padding. 0.0f and -0.0f hash
    // differently, which costs a rebuild at worst.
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

// A setting that changes the mesh has to be hashed here, or a mesh built with another value would
// be taken back. The thread count is left out because it does not alter the result.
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
        // The length goes in ahead of the contents to mark where a list ends. Without it, indices
        // {1,2,3} with no obstacles would hash like no indices with obstacles {1,2,3}.
        h.value(list->size());
        h.bytes(list->data(), list->size() * sizeof(int));
    }
    h.value(coordinates.size());
    h.bytes(coordinates.data(), coordinates.size() * sizeof(float));
    return h.h;
}

// The name needs 9 + 16 + 4 characters and a terminator, 30 bytes in all, so it fits the buffer.
std::string cachePath(const std::string& directory, uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "/navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return directory + name;
}

// Whether data of this size holds exactly the tile its Detour header describes.
bool laidOutAsDetourReads(const unsigned char* data, int size) {
    if (size < int(sizeof(dtMeshHeader))) return false;
    dtMeshHeader header;
    // Copied out rather than read in place, as a tile inside a payload may start at an address not
    // aligned for the header.
    std::memcpy(&header, data, sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) return false;
    const long long counts[] = {header.vertCount,       header.polyCount,       header.maxLinkCount,
                                header.detailMeshCount, header.detailVertCount, header.detailTriCount,
                                header.bvNodeCount,     header.offMeshConCount};
    // Has to come before the sum below: a negative count would wrap in the `sizeof` products, and
    // the upper bound keeps the total far from overflow.
    for (long long c : counts)
        if (c < 0 || c > (1 << 24)) return false;
    // Rounds up to a multiple of four, as Detour pads its sections: 13 becomes 16, 16 stays 16.
    auto align = [](long long x) { return (x + 3) & ~3LL; };
    // The sections of a Detour tile. A vertex takes 12 bytes (three floats) and a detail triangle
    // 4. The sum must equal the size exactly, since Detour finds its arrays by these same offsets.
    const long long expected =
        align(sizeof(dtMeshHeader)) + align(12LL * header.vertCount) +
        align(sizeof(dtPoly) * header.polyCount) + align(sizeof(dtLink) * header.maxLinkCount) +
        align(sizeof(dtPolyDetail) * header.detailMeshCount) + align(12LL * header.detailVertCount) +
        align(4LL * header.detailTriCount) + align(sizeof(dtBVNode) * header.bvNodeCount) +
        align(sizeof(dtOffMeshConnection) * header.offMeshConCount);
    return expected == size;
}

// How a tiled mesh's tiles lie, ahead of their sizes and data in its file.
struct TiledLayout {
    float orig[3];
    float tileWidth, tileHeight;
    int32_t maxTiles, maxPolys, tileCount;
};

// A tiled mesh's payload split into its tiles, each checked and allocated for Detour.
bool splitTiles(const std::vector<unsigned char>& payload, navbuild::Built& out) {
    TiledLayout layout{};
    if (payload.size() < sizeof layout) return false;
    std::memcpy(&layout, payload.data(), sizeof layout);
    // Written as `!(x > 0)` so that a NaN width or height is refused too. With the tile count
    // bounded by `maxTiles`, the size table computed next is at most 16 MiB.
    if (layout.tileCount <= 0 || layout.tileCount > layout.maxTiles || layout.maxTiles > (1 << 22) ||
        layout.maxPolys <= 0 || !(layout.tileWidth > 0.0f) || !(layout.tileHeight > 0.0f))
        return false;
    // Where tile data begins, after the layout and one size per tile. The layout is 32 bytes, so
    // three tiles put it at 32 + 12 = 44.
    size_t at = sizeof layout + sizeof(int32_t) * size_t(layout.tileCount);
    if (payload.size() < at) return false;
    out.tiled = true;
    out.params = dtNavMeshParams{};
    std::memcpy(out.params.orig, layout.orig, sizeof layout.orig);
    out.params.tileWidth = layout.tileWidth;
    out.params.tileHeight = layout.tileHeight;
    out.params.maxTiles = layout.maxTiles;
    out.params.maxPolys = layout.maxPolys;
    for (int32_t i = 0; i < layout.tileCount; ++i) {
        int32_t size = 0;
        std::memcpy(&size, payload.data() + sizeof layout + sizeof size * size_t(i), sizeof size);
        // `at` does not pass the payload's end, so the subtraction cannot wrap. On failure the
        // tiles split so far stay in `out`, and `readCached` releases them.
        if (size <= 0 || payload.size() - at < size_t(size) || !laidOutAsDetourReads(payload.data() + at, size))
            return false;
        navbuild::Tile tile;
        // Detour will free this memory itself once it takes the tile, so it has to come from
        // Detour's own allocator.
        tile.data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!tile.data) return false;
        std::memcpy(tile.data, payload.data() + at, size_t(size));
        tile.size = size;
        dtMeshHeader header;
        std::memcpy(&header, tile.data, sizeof header);
        tile.polygons = header.polyCount;
        out.tiles.push_back(tile);
        at += size_t(size);
    }
    // Bytes left over after the last tile mean the sizes do not describe this payload, and the
    // file is refused.
    return at == payload.size();
}

// The kept mesh for this key, allocated for Detour; false when there is none. A file that is not a
// regular one (a named pipe would block) or does not check out is passed over.
bool readCached(const std::string& directory, uint64_t key, navbuild::Built& out) {
    out.release();
    if (directory.empty()) return false;
    int fd = ::open(cachePath(directory, key).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    CacheHeader header{};
    // The order matters: the header's fields are compared after it was read in full, and
    // `dataSize` is tied to the real file size, already capped, before it decides an allocation.
    // The key is compared although the name holds it, so a file renamed to another key is passed
    // over.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > off_t(sizeof header) &&
              st.st_size <= off_t(sizeof header) + kLargestCachedMesh &&
              ::read(fd, &header, sizeof header) == ssize_t(sizeof header) &&
              (std::memcmp(header.magic, "HMNV", 4) == 0 || std::memcmp(header.magic, "HMNT", 4) == 0) &&
              header.format == kCacheFormat && header.key == key && header.dataSize > 0 &&
              off_t(sizeof header) + header.dataSize == st.st_size;
    std::vector<unsigned char> payload;
    if (ok) {
        try {
            payload.resize(size_t(header.dataSize));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // A short read counts as a miss, like a wrong hash; the caller then goes on to the next
    // directory or builds the mesh.
    ok = ok && ::read(fd, payload.data(), payload.size()) == ssize_t(payload.size()) &&
         hashOf(payload.data(), payload.size()) == header.dataHash;
    ::close(fd);
    if (ok && header.magic[3] == 'T') {
        ok = splitTiles(payload, out);
    } else if (ok) {
        navbuild::Tile tile;
        // The layout check comes first, so nothing is allocated for data that will be refused.
        // Once pushed, the tile belongs to `out`.
        ok = laidOutAsDetourReads(payload.data(), header.dataSize) &&
             (tile.data = static_cast<unsigned char*>(dtAlloc(header.dataSize, DT_ALLOC_PERM))) != nullptr;
        if (ok) {
            std::memcpy(tile.data, payload.data(), payload.size());
            tile.size = header.dataSize;
            tile.polygons = header.polygonCount;
            out.tiled = false;
            out.tiles.push_back(tile);
        }
    }
    // Tiles may already have been added when a later one failed; the caller must not see half a
    // mesh.
    if (!ok) out.release();
    return ok;
}

// What a mesh's file holds after its header: the one tile's data as Detour made it, or for a
// tiled mesh the layout, the tiles' sizes and their data.
std::vector<unsigned char> payloadOf(const navbuild::Built& built) {
    // Must follow the order `splitTiles` reads: layout, then the whole size table, then the data.
    // It needs the tiles still in `built`, so it has to run before `adopt` moves them out.
    std::vector<unsigned char> payload;
    auto append = [&payload](const void* p, size_t n) {
        payload.insert(payload.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    if (built.tiled) {
        TiledLayout layout{};
        std::memcpy(layout.orig, built.params.orig, sizeof layout.orig);
        layout.tileWidth = built.params.tileWidth;
        layout.tileHeight = built.params.tileHeight;
        layout.maxTiles = built.params.maxTiles;
        layout.maxPolys = built.params.maxPolys;
        layout.tileCount = int32_t(built.tiles.size());
        append(&layout, sizeof layout);
        for (const navbuild::Tile& tile : built.tiles) append(&tile.size, sizeof tile.size);
    }
    for (const navbuild::Tile& tile : built.tiles) append(tile.data, size_t(tile.size));
    return payload;
}

// Best effort: written whole to a file of its own, then renamed into place.
void writeCached(uint64_t key, const navbuild::Built& built) {
    if (g_cacheDirectory.empty() || built.tiles.empty()) return;
    const std::vector<unsigned char> payload = payloadOf(built);
    // The reader refuses anything larger, so such a file would be written and then ignored on
    // later builds.
    if (payload.size() > size_t(kLargestCachedMesh)) return;
    // The process id keeps two processes building the same mesh from writing into one file. Both
    // names lie in the same directory, so the rename swaps the file in whole and a reader finds
    // the old one or the complete new one.
    const std::string path = cachePath(g_cacheDirectory, key),
                      temporary = path + ".part" + std::to_string(::getpid());
    CacheHeader header{{'H', 'M', 'N', built.tiled ? 'T' : 'V'},
                       kCacheFormat,
                       key,
                       hashOf(payload.data(), payload.size()),
                       int32_t(payload.size()),
                       built.polygonCount()};
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    bool ok = std::fwrite(&header, sizeof header, 1, f) == 1 &&
              std::fwrite(payload.data(), payload.size(), 1, f) == 1;
    // `fclose` stands first so the file is closed even after a failed write. Its result counts
    // because buffered bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

// Detour's own nearest-polygon search counts any polygon within a climb's height above or
// below as "at" the point, so on stairs beside a floor it may pick the wrong one. These pick by
// true distance to the detail surface instead.
class NearestPolygon : public dtPolyQuery {
  public:
    // Keeps references and pointers, not copies: the query and both arrays must outlive the
    // search.
    NearestPolygon(const dtNavMeshQuery& query, const float* center, const float* extents)
        : query_(query), center_(center), extents_(extents) {}
    // Detour may hand over polygons in several batches, so the best so far is kept in members.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* polygons, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(polygons[i], center_, closest, nullptr))) continue;
            // Polygons come by bounding box; their surface may still lie outside the box.
            bool inside = true;
            for (int axis = 0; axis < 3; ++axis) {
                // The small margin lets a surface lying exactly on the box's side pass despite
                // rounding.
                inside = inside && std::abs(closest[axis] - center_[axis]) <= extents_[axis] + 1e-4f;
            }
            if (!inside) continue;
            const float distance = dtVdistSqr(center_, closest);
            // Distances are squared, which keeps their order. For a point at height 1.0 over a
            // step at 0.8 and a floor at 0.0, the step wins with 0.04 against 1.0. On a tie the
            // polygon seen first stays.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = polygons[i];
                dtVcopy(bestPoint, closest);
            }
        }
    }
    // Zero is Detour's null reference and means that no surface was found within the box.
    dtPolyRef best = 0;
    float bestPoint[3] = {};
    float bestDistance = std::numeric_limits<float>::max();

  private:
    const dtNavMeshQuery& query_;
    const float* center_;
    const float* extents_;
};

// Answers whether some surface lies near enough, without ranking them. Sideways and vertical
// distance are tested apart, so a tall tolerance does not widen the reach across. Once found,
// later batches do no work.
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

// Owns the mesh and its query, and keeps Detour's types out of the class's header. `adopt` fills
// it step by step, so either pointer may still be null when it is destroyed.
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

    // The query refers to the mesh, so it goes first. Both functions accept null.
    ~Detour() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// Constructor and destructor are defined here, where `Detour` is a complete type and can be
// destroyed.
NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

// `adopt` sets `detour_` as its last step, so a non-null pointer means a fully loaded mesh with a
// working query.
bool NavMesh::ready() const {
    return detour_ != nullptr;
}
// Leaves `error_` and `settings_` as they are; `build` resets those itself.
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
    // The old mesh goes before the new input is even checked, so after a failed build there is no
    // mesh, not a stale one.
    clear();
    // Kept past the build because `moveAlongSurface` needs the climb height later.
    settings_ = settings;
    error_.clear();
    auto fail = [this](const std::string& why) {
        error_ = "navigation mesh: " + why;
        return false;
    };

    if (std::string problem = navbuild::settingsProblem(settings); !problem.empty()) return fail(problem);
    std::vector<float> coordinates;
    if (std::string problem = navbuild::flattenInput(vertices, indices, obstacleIndices, coordinates);
        !problem.empty())
        return fail(problem);

    const uint64_t key = meshKey(coordinates, indices, obstacleIndices, settings);
    navbuild::Built built;
    // An empty directory name is skipped by `readCached`, so with neither set this falls straight
    // through to building.
    for (const std::string* directory : {&g_bakedDirectory, &g_cacheDirectory}) {
        if (readCached(*directory, key, built)) {
            if (adopt(built)) {
                readFrom_ = *directory;
                return true;
            }
            // A file that passed the checks but that Detour would not load counts as a miss. Its
            // error is dropped so it does not linger after the next source succeeds.
            clear();
            error_.clear();
        }
    }

    const int threads = g_buildThreads > 0 ? g_buildThreads : navbuild::defaultBuildThreads();
    if (std::string problem = navbuild::build(settings, coordinates, indices, obstacleIndices, threads, built);
        !problem.empty())
        return fail(problem);
    // Before Detour takes it: loading writes links into the data.
    writeCached(key, built);
    return adopt(built);
}

// Loads into a local `Detour` and installs it at the very end, so a failure midway leaves the
// members without a half-made mesh and frees what Detour had taken. `built` must hold at least one
// tile when it is not tiled.
bool NavMesh::adopt(navbuild::Built& built) {
    auto fail = [this](const std::string& why) {
        error_ = "navigation mesh: " + why;
        return false;
    };
    auto detour = std::make_unique<Detour>();
    detour->mesh = dtAllocNavMesh();
    if (!detour->mesh) return fail("out of memory");
    detour->polygonCount = built.polygonCount();
    if (!built.tiled) {
        const navbuild::Tile tile = built.tiles.front();
        // Taken out of `built` first so the data has one owner throughout: Detour when `init`
        // succeeds, this function when it fails. Left in, it would be freed twice.
        built.tiles.clear();
        if (dtStatusFailed(detour->mesh->init(tile.data, tile.size, DT_TILE_FREE_DATA))) {
            dtFree(tile.data);
            return fail("could not load the mesh data");
        }
    } else {
        // Sets up the grid and its tile slots, which `addTile` needs.
        if (dtStatusFailed(detour->mesh->init(&built.params))) return fail("could not lay out the tiles");
        // Each tile Detour takes is its to free; the rest stay with `built`.
        while (!built.tiles.empty()) {
            const navbuild::Tile tile = built.tiles.front();
            if (dtStatusFailed(detour->mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr)))
                return fail("could not load the mesh data");
            // Removed after Detour has accepted it. On a failure above, the tile is still in
            // `built`, whose destructor frees it.
            built.tiles.erase(built.tiles.begin());
        }
    }
    // One search node per polygon is enough for any path on this mesh.
    const int nodes = std::clamp(detour->polygonCount + 16, 1024, 65535);
    detour->query = dtAllocNavMeshQuery();
    if (!detour->query || dtStatusFailed(detour->query->init(detour->mesh, nodes))) {
        return fail("could not set up path queries");
    }
    // A polygon passes when it shares a bit with the include flags and none with the exclude
    // flags, so this flag must match the one the build puts on polygons.
    detour->filter.setIncludeFlags(navbuild::kWalkFlag);
    detour->filter.setExcludeFlags(0);
    detour_ = std::move(detour);
    return true;
}

// Zero or a negative number hands the choice back to `defaultBuildThreads`. Like the directories
// below, this is a plain global without a lock, read by later builds: set it before other threads
// build.
void setNavMeshBuildThreads(int threads) {
    g_buildThreads = std::max(0, threads);
}

void setNavMeshCacheDirectory(std::string directory) {
    g_cacheDirectory = std::move(directory);
}

void setNavMeshBakedDirectory(std::string directory) {
    g_bakedDirectory = std::move(directory);
}

// Tells whether a directory is set, not whether a mesh was found in one.
bool navMeshKeptOnDisk() {
    return !g_bakedDirectory.empty() || !g_cacheDirectory.empty();
}

bool NavMesh::locate(const glm::vec3& point, NavPoint& result) const {
    return locate(point, searchExtents_, result);
}

// `halfExtents` reaches that far both ways along each axis. When nothing lies within, `result` is
// left unchanged.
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
    // Detour picks candidates by bounding box; this measures the real distance to their surfaces.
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

// Polygon ids belong to the mesh that gave them out. After a rebuild, points have to be located
// again before they are used here.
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
    // Too many corners for the buffer would make a path that stops short, so it is refused.
    // `corners` is filled below this test and stays empty on failure.
    if (dtStatusFailed(straight) || cornerCount == 0 || dtStatusDetail(straight, DT_BUFFER_TOO_SMALL))
        return false;
    for (int i = 0; i < cornerCount; ++i) {
        const float* p = &detour_->straightPath[i * 3];
        corners.emplace_back(p[0], p[1], p[2]);
    }
    return true;
}

// Walks from polygon to polygon towards the target and stops or slides at walls, without a path
// search. When it cannot move it returns `from`, so the agent stays put.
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
    // The list runs in the order of travel, so its last entry is the polygon the move ended on.
    moved.polygon = visited[visitedCount - 1];
    // The move result lies on the polygon's coarse outline; its true height is on the detail
    // surface, which the closest point on the polygon reads (also right on an edge).
    float onSurface[3];
    if (dtStatusSucceed(
            detour_->query->closestPointOnPoly(visited[visitedCount - 1], result, onSurface, nullptr))) {
        // Height alone is replaced; x and z stay where the move ended. If the lookup fails, the
        // outline's height stands.
        moved.position.y = onSurface[1];
    }
    return moved;
}

// Over the polygon, the closest point keeps x and z and takes the surface's height, whatever the
// point's own: from y = 5 above a floor at 0.2 it reads 0.2. Beside it, the closest point lies on
// the border, and the sideways distance decides. `height` is unchanged on failure.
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
