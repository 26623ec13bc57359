#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace hm {

namespace navbuild {
struct Built;
}

// How the walkable surface is split into regions before it becomes polygons. Monotone is the
// quickest, and on a three-storey house its paths came within 1% of watershed's length;
// watershed makes the roundest polygons but takes longer; layers sit between.
enum class NavPartition { Watershed, Monotone, Layers };

// How the walkable surface is carved out of the house geometry. Lengths in metres, Y up.
struct NavBuildSettings {
    // Voxel size across and up. The agent radius is rounded up to whole cells and walls grow by
    // up to a cell when voxelized, so a third of the radius keeps 1 m doorways open for a
    // 0.35 m agent; larger cells build faster but close narrow gaps.
    float cellSize = 0.35f / 3.0f;
    float cellHeight = 0.05f;
    float agentRadius = 0.35f;
    float agentHeight = 1.9f;
    // Highest ledge the agent steps up; house stairs have 0.18 m risers.
    float maxClimb = 0.45f;
    float maxSlopeDegrees = 46.0f;
    // Islands smaller than this (side of a square, metres) are dropped; regions smaller than
    // the merge size are folded into their neighbours.
    float minRegionSize = 0.8f;
    float mergeRegionSize = 2.0f;
    // Polygon outline simplification.
    float maxEdgeLength = 12.0f;
    float maxEdgeError = 1.3f;  // in cells
    // Height detail: sample spacing (in cells) and how far the detail surface may stray (metres).
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 0.1f;
    NavPartition partition = NavPartition::Monotone;
};

// An opaque polygon id; 0 means none.
using NavPolygon = std::uint64_t;

// A point on the mesh together with the polygon it stands on.
struct NavPoint {
    glm::vec3 position{0.0f};
    NavPolygon polygon = 0;
    bool valid() const { return polygon != 0; }
};

// The navigation mesh of one level: built once from the static geometry, then queried.
// Queries share one search state, so a mesh is queried from one thread at a time.
class NavMesh {
  public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds from a triangle soup (three indices per triangle). On failure returns false, leaves
    // the mesh empty and error() says why. The same input always gives the same mesh.
    bool build(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
               const NavBuildSettings& settings = {});
    // The same with obstacles: triangles (`obstacleIndices`, into the same vertices) that block the
    // agent but are never walked on, so the floor around them is cut away and their tops (a bed,
    // a sofa) make no islands. However low, an obstacle is not a step.
    bool build(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
               const std::vector<int>& obstacleIndices, const NavBuildSettings& settings = {});
    const std::string& error() const { return error_; }
    // The last build found the same mesh kept on disk (see setNavMeshCacheDirectory) and took it.
    bool fromCache() const { return !readFrom_.empty(); }
    // The folder it took it from (the baked meshes' or the cache), "" when it built the mesh.
    const std::string& readFrom() const { return readFrom_; }
    bool ready() const;
    void clear();

    const NavBuildSettings& settings() const { return settings_; }
    int polygonCount() const;

    // Half size of the box searched around a point when it is snapped to the mesh. Kept under
    // half a storey tall so a point near one floor does not snap to the floor above or below.
    void setSearchExtents(const glm::vec3& halfExtents) { searchExtents_ = halfExtents; }
    const glm::vec3& searchExtents() const { return searchExtents_; }

    // The closest point on the mesh within the search box (or the given one); false when none.
    bool locate(const glm::vec3& point, NavPoint& result) const;
    bool locate(const glm::vec3& point, const glm::vec3& halfExtents, NavPoint& result) const;
    bool nearestPoint(const glm::vec3& point, glm::vec3& result) const;

    // True when the point lies over a polygon (seen from above) whose surface is within
    // `verticalTolerance` of it. The mesh keeps the agent radius away from walls, so points
    // hugging a wall are off it.
    bool isOnMesh(const glm::vec3& point, float verticalTolerance = 0.5f) const;

    // The corners of the shortest path, starting at the snapped start and ending at the snapped
    // goal. False (and no corners) when either end is off the mesh or the goal cannot be reached;
    // a path that only gets close to the goal is not a path.
    bool findPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) const;
    bool findPath(const NavPoint& from, const NavPoint& to, std::vector<glm::vec3>& corners) const;

    // Walks from `from` toward `target` over the surface, stopping at the mesh edge and sliding
    // along it; the height follows the surface under the result.
    NavPoint moveAlongSurface(const NavPoint& from, const glm::vec3& target) const;

    // The surface height under `point` on `polygon`; false when the point is not over it (a
    // point on its edge is).
    bool surfaceHeight(NavPolygon polygon, const glm::vec3& point, float& height) const;

    // Longest route (in polygons, and in corners) a query handles; longer ones count as no path.
    static constexpr int maxPathPolygons = 512;
    static constexpr int maxPathCorners = 256;

  private:
    bool adopt(navbuild::Built& built);  // takes the tiles Detour accepts
    std::string readFrom_;
    NavBuildSettings settings_;
    std::string error_;
    glm::vec3 searchExtents_{1.5f, 1.2f, 1.5f};
    struct Detour;
    std::unique_ptr<Detour> detour_;
};

// Where built meshes are kept, by a key of everything they are built from, so loading a level
// again takes its mesh from disk; "" (the default) keeps none. Files that do not check out are
// passed over and built anew.
void setNavMeshCacheDirectory(std::string directory);
// Where meshes baked from the content when the game was built are found, looked in before the
// cache and never written; "" (the default) for none. Each is taken only under the key of the
// geometry it is built from, so a level changed since is built as if none were there.
void setNavMeshBakedDirectory(std::string directory);
// How many threads a build of geometry larger than any house (built in tiles) may use; 0 (the
// default) for as many as the cores the process may run on, up to a few. The mesh is the same
// whatever the number.
void setNavMeshBuildThreads(int threads);
// Whether either folder is set, so a build may have read its mesh instead of building it.
bool navMeshKeptOnDisk();

}  // namespace hm
