#include "bot/RoutePlanner.h"

#include <algorithm>
#include <cmath>

#include "bot/BotSenses.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"

namespace hm {

namespace {
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
constexpr float kStoreyReach = 1.6f;  // m up or down a target's floor may lie from it
}

bool RoutePlanner::attach(Scene& scene, const BotSenses* doors) {
    doors_ = doors;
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
    if (!mesh_->findPath(start, goal, corners) || corners.empty()) {
        // No way onto the target's own patch of floor (furniture closing it off for a walker of
        // the plan's width): as near as a way goes, then straight at it.
        if (!straightEnd || !nearestReachable(start, to, goal, corners)) return false;
    }
    straightenDoorways(corners);
    const Vec3 flat(to.x - goal.x, 0, to.z - goal.z);
    if (straightEnd && glm::length(flat) > 0.1f) corners.push_back(Vec3(to.x, goal.y, to.z));
    return true;
}

bool RoutePlanner::nearestReachable(const Vec3& start, const Vec3& target, Vec3& goal,
                                    std::vector<Vec3>& corners) const {
    float best = 1e9f;
    std::vector<Vec3> route;
    for (float r : {0.6f, 1.2f, 1.8f, 2.5f}) {
        for (int k = 0; k < 12; ++k) {
            const float a = float(k) * 0.5235988f;
            Vec3 p;
            if (!standPoint(target + Vec3(std::sin(a) * r, 0, std::cos(a) * r), 0.4f, p)) continue;
            if (std::abs(p.y - goal.y) > 0.5f) continue;
            // In the target's own room: no wall between, at a height above tables and beds.
            const Vec3 lift(0, 1.5f, 0);
            if (doors_ && !doors_->noWallBetween(p + lift, Vec3(target.x, p.y, target.z) + lift)) continue;
            const float d = flatDistance(p, target);
            if (d >= best || !mesh_->findPath(start, p, route) || route.empty()) continue;
            best = d;
            corners = route;
        }
        if (best < 1e9f) break;
    }
    if (best >= 1e9f) return false;
    goal = corners.back();
    return true;
}

void RoutePlanner::straightenDoorways(std::vector<Vec3>& corners) const {
    if (!doors_ || corners.size() < 2) return;
    constexpr float kApproach = 1.3f;  // m before and after the gap walked square to the wall
    // A corner on the doorway's own floor, within the approach (one on stairs near it is kept).
    auto near = [&](const Vec3& p, const DoorSight& d) {
        return std::abs(glm::dot(p - d.middle, d.across)) < kApproach && flatDistance(p, d.middle) < kApproach + 1.0f &&
               std::abs(p.y - d.middle.y) < 0.4f;
    };
    auto crossings = doorCrossings(corners, *doors_);
    if (crossings.empty()) return;
    // Walk the route again, replacing what lies within the approach of each gap by a square pass.
    std::vector<Vec3> out;
    out.reserve(corners.size() + 2 * crossings.size());
    float walked = 0;
    size_t next = 0;
    out.push_back(corners.front());
    for (size_t i = 1; i < corners.size(); ++i) {
        const Vec3 a = corners[i - 1], b = corners[i];
        const float leg = glm::distance(a, b);
        while (next < crossings.size() && crossings[next].at <= walked + leg) {
            const DoorSight& d = doors_->doors()[size_t(crossings[next].door)];
            const float way = glm::dot(b - a, d.across) < 0 ? -1.0f : 1.0f;
            const Vec3 before = d.middle - d.across * (way * kApproach), after = d.middle + d.across * (way * kApproach);
            // Corners already laid within the approach go; the square pass takes their place.
            // Only on the doorway's own floor: a corner at the head of a flight stays, so the
            // way up is walked, not cut.
            while (out.size() > 1 && near(out.back(), d) && std::abs(out[out.size() - 2].y - d.middle.y) < 0.1f)
                out.pop_back();
            if (glm::dot(out.back() - d.middle, d.across) * way < -kApproach * 0.5f &&
                std::abs(out.back().y - d.middle.y) < 0.1f)
                out.push_back(Vec3(before.x, d.middle.y, before.z));
            out.push_back(Vec3(after.x, d.middle.y, after.z));
            ++next;
        }
        // A corner inside the approach beyond the gap is dropped too.
        bool inApproach = false;
        if (next > 0) {
            const DoorSight& d = doors_->doors()[size_t(crossings[next - 1].door)];
            inApproach = i + 1 < corners.size() && near(b, d) && std::abs(corners[i + 1].y - d.middle.y) < 0.1f;
        }
        if (!inApproach) out.push_back(b);
        walked += leg;
    }
    corners = std::move(out);
}

Vec3 RoutePlanner::slide(const Vec3& from, const Vec3& to) const {
    if (!mesh_) return from;
    NavPoint start;
    if (!mesh_->locate(from, start)) return from;
    return mesh_->moveAlongSurface(start, to).position;
}

Vec3 RoutePlanner::walk(const Vec3& from, const Vec3& toward, float distance, const BotSenses* shutDoors) const {
    thread_local std::vector<Vec3> route;
    if (!mesh_ || !mesh_->findPath(from, toward, route) || route.empty()) return slide(from, toward);
    if (shutDoors)
        for (const Crossing& c : doorCrossings(route, *shutDoors)) {
            if (c.at > distance) break;
            if (shutDoors->doors()[size_t(c.door)].openFraction() < 0.5f) return along(route, std::max(0.0f, c.at - 0.4f));
        }
    return along(route, distance);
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
