#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/nav/NavMesh.h"

namespace hm {

struct NavMotionSettings {
    float speed = 3.5f;           // top speed across the ground, m/s
    float acceleration = 8.0f;    // m/s^2; braking may be twice as hard
    float angularSpeed = 240.0f;  // degrees per second
    float stoppingDistance = 0.5f;
    // Body radius: the agent starts turning for the next corner this far before it, and slows so
    // a sharp turn fits in about twice this.
    float radius = 0.35f;
    // A new destination closer than this to the last one asked for keeps the current path.
    float repathDistance = 0.1f;
    // Drifting further than this (across) from the path leg being walked asks for a new path.
    float corridorTolerance = 0.75f;
};

// One agent walking the navigation mesh: speed, turning and height, nothing tied to a scene
// object. The owner copies position and facing onto its object each frame. The mesh must outlive
// the agent; after it is rebuilt, teleport the agent onto it again.
//
// Facing is a yaw in degrees about +Y: 0 looks along +Z, 90 along +X. The agent walks where it
// faces; it slows while turning sharply, so it turns on the spot rather than circling.
class NavMotion {
  public:
    explicit NavMotion(const NavMesh& mesh, const NavMotionSettings& settings = {});

    void setSettings(const NavMotionSettings& settings) { settings_ = settings; }
    const NavMotionSettings& settings() const { return settings_; }

    // Puts the agent on the mesh point nearest `position`, standing still. False when there is
    // no mesh near it. Any destination is kept, and its path is asked for again.
    bool teleport(const glm::vec3& position, float facingDegrees = 0.0f);
    // Shoves the agent across the surface (a bump, a door swinging into it) without changing
    // its plans; if that takes it off its path the next frame finds a new one.
    void push(const glm::vec3& offset);

    // Where to go. Cheap to call every frame: the path is asked for again only when the
    // destination moved more than repathDistance from the last one asked for, or the agent left
    // its path. Returns whether a path to it is known. A point off the mesh is snapped to the
    // nearest point within the mesh's search box.
    bool setDestination(const glm::vec3& destination);
    // Forgets the destination; the agent brakes to a stop.
    void clearDestination();

    void step(float dt);

    const glm::vec3& position() const { return point_.position; }
    // Exactly zero while standing, including while turning on the spot.
    const glm::vec3& velocity() const { return velocity_; }
    float facing() const { return facing_; }
    float speed() const { return speed_; }

    bool placed() const { return point_.valid(); }
    bool hasPath() const { return hasPath_; }
    bool isStopped() const { return velocity_ == glm::vec3(0.0f); }
    // Within the stopping distance of a reachable destination.
    bool arrived() const;
    // Along the path, in metres; infinite when there is no path.
    float remainingDistance() const;
    // The snapped destination the path leads to (valid while hasPath()).
    const glm::vec3& pathGoal() const { return goal_; }
    const std::vector<glm::vec3>& corners() const { return corners_; }
    // How many times a path was asked of the mesh.
    int pathQueryCount() const { return pathQueries_; }

  private:
    void refreshPath();
    void queryPath();
    bool offCorridor() const;
    void advanceCorners();
    void turnToward(const glm::vec2& direction, float dt);

    const NavMesh& mesh_;
    NavMotionSettings settings_;
    NavPoint point_;
    glm::vec3 velocity_{0.0f};
    float facing_ = 0.0f;
    float speed_ = 0.0f;

    bool destinationSet_ = false;
    bool queryPending_ = false;
    glm::vec3 requested_{0.0f};
    bool hasPath_ = false;
    glm::vec3 goal_{0.0f};
    std::vector<glm::vec3> corners_;
    std::vector<float> lengthAfter_;  // path length from each corner to the end
    std::size_t nextCorner_ = 0;
    int pathQueries_ = 0;
};

}  // namespace hm
