#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace hm {

class NavMesh;
class Scene;
class BotSenses;

// Routes over the house's floor plan: the navigation mesh the house builds for its walkers,
// floors, stairs and doorways, with the furniture cut out.
class RoutePlanner {
  public:
    // False when the scene has no walkable plan. With senses, routes go straight through the
    // middle of each doorway (an open leaf stands beside the gap, and a slant would meet it).
    bool attach(Scene& scene, const BotSenses* doors = nullptr);
    const NavMesh* mesh() const { return mesh_; }

    // The nearest walkable point to `target` within `reach` metres across and 1.6 m up or down.
    bool standPoint(const Vec3& target, float reach, Vec3& out) const;
    // Corners from `from` to `to`, both snapped onto the plan; when `to` itself lies off the plan
    // (a garden, a spot under a desk's edge) and `straightEnd` is set, the route ends with a
    // straight step from the plan's nearest point to it. False when there is no way.
    bool plan(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool straightEnd = true) const;
    // Slides from `from` toward `to` over the plan, stopping at walls (where a walker heading
    // that way would be after a while).
    Vec3 slide(const Vec3& from, const Vec3& to) const;
    // Where a walker from `from` heading for `toward` is after `distance` metres of its way
    // (through doorways and round corners, unlike a slide).
    // With senses, the walk ends short of a shut door on the way.
    Vec3 walk(const Vec3& from, const Vec3& toward, float distance, const BotSenses* shutDoors = nullptr) const;

    static float length(const std::vector<Vec3>& corners);
    // The point `distance` metres along the corners (the last corner when the route is shorter).
    static Vec3 along(const std::vector<Vec3>& corners, float distance);
    // The doors (indices into the senses' doors) whose gap the corners pass through, in order,
    // with the distance along the route to each gap.
    struct Crossing {
        int door = -1;
        float at = 0;
    };
    static std::vector<Crossing> doorCrossings(const std::vector<Vec3>& corners, const BotSenses& senses);

  private:
    void straightenDoorways(std::vector<Vec3>& corners) const;
    bool nearestReachable(const Vec3& start, const Vec3& target, Vec3& goal, std::vector<Vec3>& corners) const;

    const NavMesh* mesh_ = nullptr;
    const BotSenses* doors_ = nullptr;
};

}  // namespace hm
