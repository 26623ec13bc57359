#include "bot/RoutePlanner.h"

#include <algorithm>
#include <cmath>

#include "bot/BotSenses.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"

namespace hm {

namespace {
constexpr float kStoreyReach = 1.6f;  // m up or down a target's floor may lie from it
}

bool RoutePlanner::attach(Scene& scene) {
    NavSurface* surface = findNavSurface(scene);
    mesh_ = surface ? surface->mesh() : nullptr;
    return mesh_ != nullptr;
}

bool RoutePlanner::standPoint(const Vec3& target, float reach, Vec3& out) const {
    if (!mesh_) return false;
    NavPoint p;
    // Look below the target first: things lie on floors, tables and shelves, not under them.
    const float below = kStoreyReach, above = 0.3f;
    const Vec3 centre = target + Vec3(0, (above - below) * 0.5f, 0);
    if (!mesh_->locate(centre, Vec3(reach, (above + below) * 0.5f, reach), p) &&
        !mesh_->locate(target, Vec3(reach, kStoreyReach, reach), p))
        return false;
    out = p.position;
    return true;
}

bool RoutePlanner::plan(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool straightEnd) const {
    corners.clear();
    if (!mesh_) return false;
    Vec3 start, goal;
    if (!standPoint(from, 1.5f, start) || !standPoint(to, 4.0f, goal)) return false;
    if (!mesh_->findPath(start, goal, corners) || corners.empty()) return false;
    const Vec3 flat(to.x - goal.x, 0, to.z - goal.z);
    if (straightEnd && glm::length(flat) > 0.1f) corners.push_back(Vec3(to.x, goal.y, to.z));
    return true;
}

Vec3 RoutePlanner::slide(const Vec3& from, const Vec3& to) const {
    if (!mesh_) return from;
    NavPoint start;
    if (!mesh_->locate(from, start)) return from;
    return mesh_->moveAlongSurface(start, to).position;
}

float RoutePlanner::length(const std::vector<Vec3>& corners) {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

Vec3 RoutePlanner::along(const std::vector<Vec3>& corners, float distance) {
    if (corners.empty()) return Vec3(0);
    for (size_t i = 1; i < corners.size(); ++i) {
        const float leg = glm::distance(corners[i - 1], corners[i]);
        if (distance <= leg && leg > 1e-5f) return glm::mix(corners[i - 1], corners[i], distance / leg);
        distance -= leg;
    }
    return corners.back();
}

std::vector<RoutePlanner::Crossing> RoutePlanner::doorCrossings(const std::vector<Vec3>& corners,
                                                                const BotSenses& senses) {
    std::vector<Crossing> out;
    float walked = 0;
    for (size_t i = 1; i < corners.size(); ++i) {
        const Vec3 a = corners[i - 1], b = corners[i];
        const float leg = glm::distance(a, b);
        for (size_t d = 0; d < senses.doors().size(); ++d) {
            const DoorSight& door = senses.doors()[d];
            const float sa = glm::dot(a - door.middle, door.across);
            const float sb = glm::dot(b - door.middle, door.across);
            if ((sa < 0) == (sb < 0)) continue;
            const float t = sa / (sa - sb);
            const Vec3 p = glm::mix(a, b, t);
            const Vec3 side = p - door.middle;
            const Vec3 along(-door.across.z, 0, door.across.x);
            if (std::abs(glm::dot(side, along)) > door.width * 0.5f + 0.25f) continue;
            if (std::abs(p.y - door.middle.y) > 1.0f) continue;
            out.push_back({int(d), walked + t * leg});
        }
        walked += leg;
    }
    std::sort(out.begin(), out.end(), [](const Crossing& x, const Crossing& y) { return x.at < y.at; });
    return out;
}

}  // namespace hm
