/*
 * Gives a scene one shared navigation mesh and walks agents over it. Loading a scene that has an
 * agent starts the surface's build on a worker thread; the first ask for the mesh joins that
 * thread, or builds in place when none was started. An agent then sets up its motion on that mesh,
 * and each frame it notices outside moves, passes on its settings, steps, and writes the object
 * back. The surface tries a build once, whether it works or not, until it is invalidated.
 */
#include "platform/nav/NavAgent.h"

#include <chrono>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"

namespace hm {

namespace {

// Further than this between where the agent left its object and where the object is now means
// game code moved it, so the agent follows.
constexpr float kMovedTolerance = 1e-3f;

}  // namespace

// Destroying a joinable std::thread ends the program, and the worker writes into this object, so
// the destructor waits for it.
NavSurface::~NavSurface() {
    if (builder_.joinable()) builder_.join();
}

void NavSurface::prepare() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return;  // no threads: built on the first ask
#else
    if (tried_ || builder_.joinable()) return;
    gatherOnce();
    // Fewer than three indices make no triangle. tried_ stays false here, so mesh() still makes
    // its own attempt.
    if (indices.size() < 3) return;
    preparing_ = std::make_unique<NavMesh>();
    preparedAt_ = std::chrono::steady_clock::now();
    try {
        // The worker reads the soup and settings in place and writes preparedOk_ without a lock;
        // the join in awaitPrepared() is what hands the result over. The raw pointer stays good
        // because preparing_ owns the mesh until then.
        builder_ = std::thread([this, mesh = preparing_.get()] {
            preparedOk_ = mesh->build(vertices, indices, obstacleIndices, settings);
        });
        // Set only once the thread exists: when creating it throws, mesh() may still build in
        // place.
        tried_ = true;
    } catch (const std::system_error&) {
        preparing_.reset();
    }
#endif
}

void NavSurface::awaitPrepared() {
    if (!builder_.joinable()) return;
    // After the join builder_ is no longer joinable, so each result is taken once and later calls
    // return at once.
    builder_.join();
    keep(std::move(preparing_), preparedOk_, preparedAt_);
}

bool NavSurface::keep(std::unique_ptr<NavMesh> built, bool ok, std::chrono::steady_clock::time_point started) {
    if (!ok) {
        // The reason lives in the mesh about to be destroyed, so it is logged first. tried_ is
        // already set, which keeps a failed build from running again on each ask.
        logLine("Navigation mesh of " + object().name() + " not built: " + built->error());
        return false;
    }
    // Where a mesh could have been read, the log tells whether it was: a packager sees a shipped
    // mesh that no longer matches its level, a player why a first load took longer.
    if (!built->readFrom().empty()) {
        logLine("Navigation mesh of " + object().name() + " read from " + built->readFrom());
    } else if (navMeshKeptOnDisk()) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        logLine("Navigation mesh of " + object().name() + " built in " + std::to_string(took.count()) + " ms");
    }
    mesh_ = std::move(built);
    return true;
}

const NavMesh* NavSurface::mesh() {
    awaitPrepared();
    if (mesh_ && mesh_->ready()) return mesh_.get();
    if (tried_) return nullptr;
    tried_ = true;
    gatherOnce();
    if (indices.size() < 3) return nullptr;
    auto built = std::make_unique<NavMesh>();
    const auto started = std::chrono::steady_clock::now();
    const bool ok = built->build(vertices, indices, obstacleIndices, settings);
    return keep(std::move(built), ok, started) ? mesh_.get() : nullptr;
}

void NavSurface::invalidate() {
    // A running build reads the soup and owns a result, so it is finished before both are dropped.
    // gathered_ stays set: the next build uses the soup as it stands and does not gather again.
    awaitPrepared();
    mesh_.reset();
    tried_ = false;
}

NavPreparation::NavPreparation(Engine& engine) : engine_(engine) {
    engine_.addSubsystem(this);
}

NavPreparation::~NavPreparation() {
    engine_.removeSubsystem(this);
}

void NavPreparation::sceneLoaded(Scene& scene) {
    if (!scene.findComponent<NavAgent>()) return;
    if (NavSurface* surface = scene.findComponent<NavSurface>(true)) surface->prepare();
}

void NavSurface::gatherOnce() {
    // Without a source or a scene the flag stays unset, so a later call can still gather.
    if (gathered_ || !gather || !object().scene()) return;
    gathered_ = true;
    vertices.clear();
    indices.clear();
    obstacleIndices.clear();
    gather(*object().scene(), vertices, indices, obstacleIndices);
}

NavSurface* findNavSurface(Scene& scene) {
    auto* surface = scene.findComponent<NavSurface>(true);
    if (surface) surface->gatherOnce();
    return surface;
}

bool NavAgent::ready() {
    if (motion_) return true;
    // A failed search is final for this agent, so the log gets one line and not one each frame.
    if (searched_) return false;
    searched_ = true;
    Scene* scene = object().scene();
    NavSurface* surface = scene ? findNavSurface(*scene) : nullptr;
    mesh_ = surface ? surface->mesh() : nullptr;
    if (!mesh_) {
        logLine("NavAgent on " + object().name() + ": the scene has no navigation mesh");
        return false;
    }
    motion_ = std::make_unique<NavMotion>(*mesh_);
    applySettings();
    const Vec3 forward = object().forward();
    // Yaw in degrees from +Z toward +X: forward (0, 0, 1) gives 0 and (1, 0, 0) gives atan2(1, 0)
    // = 90.
    const float facing = glm::degrees(std::atan2(forward.x, forward.z));
    if (!motion_->teleport(object().position(), facing))
        logLine("NavAgent on " + object().name() + " stands off the navigation mesh");
    written_ = object().position();
    // A destination given before the mesh was found was only remembered; it is handed over now.
    if (destinationSet_) motion_->setDestination(destination_);
    return true;
}

void NavAgent::applySettings() {
    // Starts from the motion's present settings, so values the agent has no field for are kept.
    NavMotionSettings s = motion_->settings();
    s.speed = speed;
    s.acceleration = acceleration;
    s.angularSpeed = angularSpeed;
    s.stoppingDistance = stoppingDistance;
    s.radius = radius;
    motion_->setSettings(s);
}

bool NavAgent::setDestination(const Vec3& destination) {
    destination_ = destination;
    destinationSet_ = true;
    if (!ready()) return false;
    return motion_->setDestination(destination);
}

void NavAgent::clearDestination() {
    destinationSet_ = false;
    if (motion_) motion_->clearDestination();
}

Vec3 NavAgent::velocity() const {
    return motion_ ? motion_->velocity() : Vec3(0);
}
bool NavAgent::hasPath() const {
    return motion_ && motion_->hasPath();
}
bool NavAgent::isOnMesh() const {
    return motion_ && motion_->placed();
}
float NavAgent::remainingDistance() const {
    // Infinity and not 0, so an agent without a mesh does not look as if it had got there.
    return motion_ ? motion_->remainingDistance() : std::numeric_limits<float>::infinity();
}
bool NavAgent::arrived() const {
    return motion_ && motion_->arrived();
}

bool NavAgent::warp(const Vec3& position) {
    if (!ready()) return false;
    const Vec3 forward = object().forward();
    const bool placed = motion_->teleport(position, glm::degrees(std::atan2(forward.x, forward.z)));
    if (placed) object().setPosition(motion_->position());
    written_ = object().position();
    return placed;
}

void NavAgent::onStart() {
    ready();
}

void NavAgent::onUpdate() {
    if (!ready()) return;
    if (glm::distance(object().position(), written_) > kMovedTolerance) {
        const Vec3 forward = object().forward();
        motion_->teleport(object().position(), glm::degrees(std::atan2(forward.x, forward.z)));
    }
    // Passed on each frame, so a field changed during play counts from the next step.
    applySettings();
    motion_->step(engine().clock().deltaTime());
    if (motion_->placed()) {
        object().setPosition(motion_->position());
        if (updateRotation) object().setRotation(glm::angleAxis(glm::radians(motion_->facing()), kUp));
    }
    // Read back even when the agent is off the mesh and nothing was written, so the next
    // comparison measures outside moves alone.
    written_ = object().position();
}

// Infinity is further than the tolerance from any finite position, so the first update after
// showing teleports the motion to the object without a separate flag.
void NavAgent::onDisabled() {
    // A hidden agent stands still; whatever moves it meanwhile is picked up when it is shown.
    if (motion_) written_ = Vec3(std::numeric_limits<float>::infinity());
}

void registerNavigationTypes(Registry& r) {
    r.add<NavSurface>("NavSurface");
    r.add<NavAgent>("NavAgent")
        .field("speed", &NavAgent::speed)
        .field("acceleration", &NavAgent::acceleration)
        .field("angularSpeed", &NavAgent::angularSpeed)
        .field("stoppingDistance", &NavAgent::stoppingDistance)
        .field("radius", &NavAgent::radius)
        .field("updateRotation", &NavAgent::updateRotation);
}

}  // namespace hm
