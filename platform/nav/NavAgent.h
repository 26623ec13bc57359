#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMotion.h"

namespace hm {

class Scene;
class Registry;

// Fills a triangle soup with a scene's static geometry (vertices, ground triangles, obstacle
// triangles); false when the scene has none.
using SceneGeometrySource =
    std::function<bool(const Scene&, std::vector<Vec3>&, std::vector<int>&, std::vector<int>&)>;

// A scene's walkable surface: the triangle soup of its static geometry and the navigation mesh
// built from it the first time an agent asks. The mesh ends with the scene.
class NavSurface : public Component {
  public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;          // three per triangle
    std::vector<int> obstacleIndices;  // triangles that block but are never ground (furniture)
    NavBuildSettings settings;
    // Where the soup comes from, once, when the surface is first looked for (the content's rule
    // for a house, after all of the scene is built); empty when it is set in code.
    SceneGeometrySource gather;

    // Built on the first call; nullptr when there are no triangles or the build failed (logged).
    const NavMesh* mesh();
    // Drops the built mesh so the next mesh() builds from the current soup (agents keep theirs
    // until they are told to warp).
    void invalidate();

    // Fills the soup from `gather` the first time; later calls change nothing.
    void gatherOnce();

    // Gathers the soup and starts building the mesh on a thread of its own, so the rest of the load
    // runs meanwhile; mesh() then waits for it. Where no thread can be made it is built on the
    // first ask as before. The soup must not change until then.
    void prepare();
    // A build started by prepare() has not been taken yet.
    bool preparing() const { return builder_.joinable(); }

    NavSurface() = default;
    NavSurface(const NavSurface&) = delete;
    NavSurface& operator=(const NavSurface&) = delete;
    ~NavSurface() override;

  private:
    // Takes a build started by prepare() once it is done: the mesh, or the reason in the log.
    void awaitPrepared();
    // The log line for a build that took `started` until now; false (and no mesh) when it failed.
    bool keep(std::unique_ptr<NavMesh> built, bool ok, std::chrono::steady_clock::time_point started);

    std::unique_ptr<NavMesh> mesh_;
    bool tried_ = false;
    bool gathered_ = false;
    std::unique_ptr<NavMesh> preparing_;
    std::thread builder_;
    bool preparedOk_ = false;
    std::chrono::steady_clock::time_point preparedAt_;
};

// Starts building a loaded scene's navigation mesh as soon as its objects exist, when an agent will
// ask for it. Added before the physics world, so its first pass over the scene runs beside the build.
class NavPreparation : public Subsystem {
  public:
    explicit NavPreparation(Engine& engine);
    ~NavPreparation() override;
    NavPreparation(const NavPreparation&) = delete;
    NavPreparation& operator=(const NavPreparation&) = delete;
    void sceneLoaded(Scene& scene) override;

  private:
    Engine& engine_;
};

// The scene's surface, its soup gathered: its first NavSurface, or nullptr when it has none.
NavSurface* findNavSurface(Scene& scene);

// Walks its object over the scene's navigation mesh toward a destination, with acceleration,
// turning and braking. Each frame it steps by the scaled frame time and writes the object's
// position (on the surface) and its yaw. Moving the object from elsewhere puts the agent there.
class NavAgent : public Component {
  public:
    float speed = 3.5f;             // top speed, m/s
    float acceleration = 8.0f;      // m/s^2
    float angularSpeed = 240.0f;    // degrees per second
    float stoppingDistance = 0.5f;  // m along the path short of the destination
    float radius = 0.35f;           // m: eases corners
    bool updateRotation = true;     // turn the object to where it walks

    // Where to go; true when a path to it is known. Cheap every frame: a new path is asked for
    // only when the destination moves more than 0.1 m or the agent leaves its path.
    bool setDestination(const Vec3& destination);
    void clearDestination();
    const Vec3& destination() const { return destination_; }
    bool hasDestination() const { return destinationSet_; }
    // m/s over the last step; zero while standing or turning on the spot.
    Vec3 velocity() const;
    bool hasPath() const;
    bool isOnMesh() const;
    float remainingDistance() const;
    bool arrived() const;
    // Puts the agent (and its object) on the mesh point nearest `position`.
    bool warp(const Vec3& position);

    void onStart() override;
    void onUpdate() override;
    void onDisabled() override;

  private:
    bool ready();
    void applySettings();

    const NavMesh* mesh_ = nullptr;
    std::unique_ptr<NavMotion> motion_;
    Vec3 destination_{0};
    bool destinationSet_ = false;
    bool searched_ = false;
    Vec3 written_{0};  // where the agent last put its object
};

// NavAgent and NavSurface with their scene fields.
void registerNavigationTypes(Registry& registry);

}  // namespace hm
