#include "bot/PathFollower.h"

#include <algorithm>
#include <cmath>

#include "bot/BotControls.h"
#include "bot/BotSenses.h"
#include "bot/RoutePlanner.h"
#include "platform/core/Object.h"

namespace hm {

namespace {

constexpr float kTurnRate = 540.0f;      // degrees per second the bot's hand turns the view at most
constexpr float kCornerRadius = 0.35f;   // m: a corner on the way counts as passed this close
constexpr float kDoorStandOff = 1.35f;   // m before a shut door's gap where the bot stops to open it
constexpr float kDoorLookAhead = 2.6f;   // m along the route within which a door is dealt with
constexpr float kRunAlignment = 20.0f;   // degrees: running pushes straight ahead, so only when lined up
constexpr float kStallSeconds = 0.8f;
constexpr float kStallDistance = 0.15f;  // m of headway expected in that time

float wrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Nearest approach of two floor segments, metres.
float segmentGap(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    auto pointToSegment = [](Vec2 p, Vec2 s, Vec2 e) {
        const Vec2 se = e - s;
        const float len2 = glm::dot(se, se);
        const float t = len2 > 1e-8f ? std::clamp(glm::dot(p - s, se) / len2, 0.0f, 1.0f) : 0.0f;
        return glm::length(p - (s + se * t));
    };
    auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
    const float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0))) return 0.0f;
    return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b), pointToSegment(d, a, b)});
}

Vec2 flat(const Vec3& v) { return Vec2(v.x, v.z); }

}  // namespace

float turnToward(const BotSenses& senses, BotControls& controls, float yawDegrees, float pitchDegrees, float dt,
                 float rate) {
    const float maxStep = (rate > 0 ? rate : kTurnRate) * std::max(dt, 1e-3f);
    const float yawError = wrapDegrees(yawDegrees - senses.yaw());
    const float pitchError = pitchDegrees - senses.pitch();
    controls.turn(std::clamp(yawError, -maxStep, maxStep), std::clamp(pitchError, -maxStep, maxStep));
    return std::max(std::abs(yawError), std::abs(pitchError));
}

float lookToward(const BotSenses& senses, BotControls& controls, const Vec3& point, float dt) {
    const Vec3 d = point - senses.eye();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float yaw = flat > 1e-4f ? glm::degrees(std::atan2(d.x, d.z)) : senses.yaw();
    const float pitch = glm::degrees(std::atan2(d.y, std::max(flat, 1e-4f)));
    return turnToward(senses, controls, yaw, pitch, dt);
}

void PathFollower::start(std::vector<Vec3> corners, float arriveRadius) {
    corners_ = std::move(corners);
    next_ = corners_.size() > 1 ? 1 : 0;
    arriveRadius_ = arriveRadius;
    state_ = corners_.empty() ? State::Idle : State::Walking;
    blockedDoor_ = -1;
    doorWaiting_ = -1;
    leafInWay_ = -1;
    sinceCheck_ = 0;
    stalls_ = 0;
}

void PathFollower::stop() {
    corners_.clear();
    state_ = State::Idle;
    doorWaiting_ = -1;
}

bool PathFollower::onFlight() const {
    if (state_ != State::Walking || next_ == 0 || next_ >= corners_.size()) return false;
    return std::abs(corners_[next_].y - corners_[next_ - 1].y) > 0.5f;
}

void PathFollower::remaining(const Vec3& from, std::vector<Vec3>& out) const {
    out.clear();
    out.push_back(from);
    for (size_t i = next_; i < corners_.size(); ++i) out.push_back(corners_[i]);
}

float PathFollower::remainingLength(const Vec3& from) const {
    remaining(from, scratch_);
    return RoutePlanner::length(scratch_);
}

PathFollower::State PathFollower::update(const BotSenses& senses, BotControls& controls, float dt, bool run) {
    if (state_ != State::Walking) {
        controls.setMove(Vec2(0));
        controls.setRun(false);
        return state_;
    }
    const Vec3 feet = senses.feet();
    gaveUpLeafFor_ -= dt;

    passCorners(senses, feet);
    if (next_ >= corners_.size()) {
        controls.setMove(Vec2(0));
        controls.setRun(false);
        state_ = State::Arrived;
        return state_;
    }

    if (dealWithDoorAhead(senses, controls, feet, dt) || dealWithLeafInWay(senses, controls, feet, dt)) return state_;
    walkOn(senses, controls, feet, dt, run);
    return state_;
}

void PathFollower::passCorners(const BotSenses& senses, const Vec3& feet) {
    // Corners passed: near enough, or gone by (the next leg is shorter from here than from it).
    while (next_ < corners_.size()) {
        const bool last = next_ + 1 == corners_.size();
        const float d = flatDistance(feet, corners_[next_]);
        const bool sameStorey = std::abs(feet.y - corners_[next_].y) < 1.2f;
        // The corners square to a doorway are met closely, or the pass slants into the leaf.
        bool byDoor = false;
        for (const DoorSight& door : senses.doors())
            if (flatDistance(door.middle, corners_[next_]) < 1.45f && std::abs(door.middle.y - corners_[next_].y) < 1.0f)
                byDoor = true;
        if (sameStorey && d < (last ? arriveRadius_ : byDoor ? 0.15f : kCornerRadius)) {
            ++next_;
            continue;
        }
        if (!last && next_ > 0 && sameStorey) {
            const Vec3 a = corners_[next_ - 1], b = corners_[next_];
            const Vec3 ab(b.x - a.x, 0, b.z - a.z);
            const float len2 = glm::dot(ab, ab);
            if (len2 > 1e-6f && glm::dot(Vec3(feet.x - a.x, 0, feet.z - a.z), ab) / len2 > 1.0f) {
                ++next_;
                continue;
            }
        }
        break;
    }
}

bool PathFollower::dealWithDoorAhead(const BotSenses& senses, BotControls& controls, const Vec3& feet, float dt) {
    // A door on the next stretch: open it first.
    remaining(feet, scratch_);
    int door = -1;
    float doorAt = 0;
    for (const auto& c : RoutePlanner::doorCrossings(scratch_, senses)) {
        if (c.at > kDoorLookAhead) break;
        const DoorSight& d = senses.doors()[size_t(c.door)];
        if (d.openFraction() > 0.9f && !d.moving()) continue;
        door = c.door;
        doorAt = c.at;
        break;
    }
    if (door != doorWaiting_) {
        doorWaiting_ = door;
        doorClickedAgo_ = 1e9f;
        doorWait_ = 0;
    }
    if (door >= 0) {
        const DoorSight& d = senses.doors()[size_t(door)];
        if (d.padlocked()) {
            controls.setMove(Vec2(0));
            controls.setRun(false);
            blockedDoor_ = door;
            state_ = State::Padlocked;
            return true;
        }
        if (doorAt <= kDoorStandOff + 0.1f) {
            controls.setMove(Vec2(0));
            controls.setRun(false);
            doorWait_ += dt;
            doorClickedAgo_ += dt;
            const float error = lookToward(senses, controls, d.leafCentre(), dt);
            // A door still swinging (the enemy's doing, or ours) is left to finish.
            if (!d.moving() && error < 4.0f && senses.doorOffered() && doorClickedAgo_ > 1.2f &&
                (!doorGate_ || doorGate_(door, doorAt))) {
                if (controls.click("Canvas:UIController.doorButton").empty()) doorClickedAgo_ = 0;
            }
            // A door that will not open for this long is as good as a wall (one held shut on
            // purpose by the gate is waited at).
            if (doorWait_ > 6.0f && doorClickedAgo_ < 1e8f) {
                state_ = State::Stuck;
                doorWaiting_ = -1;
            }
            sinceCheck_ = 0;
            checkPoint_ = feet;
            return true;
        }
    }

    return false;
}

bool PathFollower::dealWithLeafInWay(const BotSenses& senses, BotControls& controls, const Vec3& feet, float dt) {
    // An open leaf across the next stretch (the floor plan has no doors in it): shut it, then it is
    // opened again from square in front of its gap and walked straight through.
    if (leafInWay_ < 0)
        for (size_t i = 0; i < senses.doors().size(); ++i) {
            const DoorSight& d = senses.doors()[i];
            if (d.openFraction() < 0.2f || d.moving() || std::abs(d.middle.y - feet.y) > 1.2f ||
                flatDistance(d.middle, feet) > 2.2f)
                continue;
            Vec3 hinge, edge;
            d.leafLine(hinge, edge);
            const Vec3 next = corners_[next_];
            // The square pass through its own gap is clear of its leaf.
            if (flatDistance(next, d.middle) < 1.45f || (int(i) == gaveUpLeaf_ && gaveUpLeafFor_ > 0)) continue;
            const Vec3 ahead = feet + glm::normalize(Vec3(next.x - feet.x, 0, next.z - feet.z) + Vec3(1e-4f)) *
                                          std::min(1.0f, flatDistance(feet, next));
            if (segmentGap(flat(feet), flat(ahead), flat(hinge), flat(edge)) < senses.capsuleRadius() + 0.05f) {
                leafInWay_ = int(i);
                leafClickedAgo_ = 1e9f;
                leafWait_ = 0;
            }
        }
    if (leafInWay_ >= 0) {
        const DoorSight& d = senses.doors()[size_t(leafInWay_)];
        controls.setMove(Vec2(0));
        controls.setRun(false);
        leafWait_ += dt;
        leafClickedAgo_ += dt;
        const float error = lookToward(senses, controls, d.leafCentre(), dt);
        if ((d.openFraction() < 0.05f && !d.moving()) || leafWait_ > 4.0f) {
            if (leafWait_ > 4.0f) {
                gaveUpLeaf_ = leafInWay_;
                gaveUpLeafFor_ = 5.0f;
            }
            leafInWay_ = -1;
        } else if (!d.moving() && error < 4.0f && senses.doorOffered() && leafClickedAgo_ > 1.2f) {
            if (controls.click("Canvas:UIController.doorButton").empty()) leafClickedAgo_ = 0;
        }
        sinceCheck_ = 0;
        checkPoint_ = feet;
        return true;
    }

    return false;
}

void PathFollower::walkOn(const BotSenses& senses, BotControls& controls, const Vec3& feet, float dt, bool run) {
    // Walk toward the next corner, looking along the way.
    const Vec3 target = corners_[next_];
    Vec3 dir(target.x - feet.x, 0, target.z - feet.z);
    const float len = glm::length(dir);
    dir = len > 1e-4f ? dir / len : Vec3(0);
    const float wantYaw = glm::degrees(std::atan2(dir.x, dir.z));
    const float error = turnToward(senses, controls, wantYaw, 0.0f, dt);
    const Vec3 f = senses.player().forward(), r = senses.player().right();
    // Caught on an edge (a stair well's rim, a chair's corner): a step to one side, then on.
    if (dodgeFor_ > 0) {
        dodgeFor_ -= dt;
        const Vec3 side = Vec3(-dir.z, 0, dir.x) * dodgeSide_;
        dir = glm::normalize(side * 0.8f + dir * 0.6f);
    }
    Vec2 move(glm::dot(dir, Vec3(r.x, 0, r.z)), glm::dot(dir, Vec3(f.x, 0, f.z)));
    // Slow down onto the last corner rather than run past it.
    if (next_ + 1 == corners_.size() && len < 0.6f) move *= std::max(0.4f, len / 0.6f);
    controls.setMove(move);
    controls.setRun(run && error < kRunAlignment && len > 1.5f);

    // Headway: none for a while means something is in the way (a chair, the enemy, a door's edge).
    sinceCheck_ += dt;
    if (sinceCheck_ >= kStallSeconds) {
        const bool stalled = flatDistance(feet, checkPoint_) < kStallDistance;
        checkPoint_ = feet;
        sinceCheck_ = 0;
        if (stalled) {
            controls.jump();
            dodgeFor_ = 0.35f;
            dodgeSide_ = stalls_ % 2 == 0 ? 1.0f : -1.0f;
            if (++stalls_ >= 4) {
                stalls_ = 0;
                state_ = State::Stuck;
            }
        } else {
            stalls_ = 0;
        }
    }
}

}  // namespace hm
