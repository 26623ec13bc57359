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

}  // namespace

float turnToward(const BotSenses& senses, BotControls& controls, float yawDegrees, float pitchDegrees, float dt) {
    const float maxStep = kTurnRate * std::max(dt, 1e-3f);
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
    sinceCheck_ = 0;
    stalls_ = 0;
}

void PathFollower::stop() {
    corners_.clear();
    state_ = State::Idle;
    doorWaiting_ = -1;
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

    // Corners passed: near enough, or gone by (the next leg is shorter from here than from it).
    while (next_ < corners_.size()) {
        const bool last = next_ + 1 == corners_.size();
        const float d = flatDistance(feet, corners_[next_]);
        const bool sameStorey = std::abs(feet.y - corners_[next_].y) < 1.2f;
        if (sameStorey && d < (last ? arriveRadius_ : kCornerRadius)) {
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
    if (next_ >= corners_.size()) {
        controls.setMove(Vec2(0));
        controls.setRun(false);
        state_ = State::Arrived;
        return state_;
    }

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
            return state_;
        }
        if (doorAt <= kDoorStandOff + 0.1f) {
            controls.setMove(Vec2(0));
            controls.setRun(false);
            doorWait_ += dt;
            doorClickedAgo_ += dt;
            const float error = lookToward(senses, controls, d.leafCentre(), dt);
            // A door still swinging (the enemy's doing, or ours) is left to finish.
            if (!d.moving() && error < 4.0f && senses.doorOffered() && doorClickedAgo_ > 1.2f) {
                if (controls.click("Canvas:UIController.doorButton").empty()) doorClickedAgo_ = 0;
            }
            // A door that will not open for this long is as good as a wall.
            if (doorWait_ > 6.0f) {
                state_ = State::Stuck;
                doorWaiting_ = -1;
            }
            sinceCheck_ = 0;
            checkPoint_ = feet;
            return state_;
        }
    }

    // Walk toward the next corner, looking along the way.
    const Vec3 target = corners_[next_];
    Vec3 dir(target.x - feet.x, 0, target.z - feet.z);
    const float len = glm::length(dir);
    dir = len > 1e-4f ? dir / len : Vec3(0);
    const float wantYaw = glm::degrees(std::atan2(dir.x, dir.z));
    const float error = turnToward(senses, controls, wantYaw, 0.0f, dt);
    const Vec3 f = senses.player().forward(), r = senses.player().right();
    Vec2 move(glm::dot(dir, Vec3(r.x, 0, r.z)), glm::dot(dir, Vec3(f.x, 0, f.z)));
    // Slow down onto the last corner rather than run past it.
    if (next_ + 1 == corners_.size() && len < 0.6f) move *= std::max(0.4f, len / 0.6f);
    controls.setMove(move);
    controls.setRun(run && error < kRunAlignment && len > 1.5f);

    // Headway: none for a while means something is in the way (a chair, the enemy, a door's edge).
    sinceCheck_ += dt;
    if (sinceCheck_ >= kStallSeconds) {
        const bool stalled = glm::distance(feet, checkPoint_) < kStallDistance;
        checkPoint_ = feet;
        sinceCheck_ = 0;
        if (stalled) {
            controls.jump();
            if (++stalls_ >= 2) {
                stalls_ = 0;
                state_ = State::Stuck;
            }
        } else {
            stalls_ = 0;
        }
    }
    return state_;
}

}  // namespace hm
