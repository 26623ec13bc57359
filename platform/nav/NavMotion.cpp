/*
 * Steers one agent along a path of corners over the navigation mesh. Both setDestination and step
 * go through refreshPath, which queries the mesh when a query is pending or the agent has strayed
 * from its leg. With a path, step then drops passed corners, turns, picks a speed and moves with
 * moveAlongSurface, so height and mesh edges come from the mesh. lengthAfter_ runs parallel to
 * corners_, and nextCorner_ has meaning only while hasPath_ is true. The agent stays put until
 * teleport has found it a valid point.
 */
#include "platform/nav/NavMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hm {

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float degreesToRadians = pi / 180.0f;
// Closer than this to the stopping point counts as there.
constexpr float arriveEpsilon = 1e-3f;

// Drops the height: the result's y holds world Z, so steering works in plan view.
glm::vec2 flat(const glm::vec3& v) {
    return {v.x, v.z};
}

// Wraps to -180 up to 180, with 180 itself becoming -180. fmod keeps the sign of its input, hence
// the extra turn for negatives: -190 gives -10, then 350, then 170.
float wrapDegrees(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

float distanceToSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // Clamping t measures to the nearer end when p lies beyond the segment; a zero-length segment
    // uses a instead of dividing by zero.
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

}  // namespace

NavMotion::NavMotion(const NavMesh& mesh, const NavMotionSettings& settings)
    : mesh_(mesh), settings_(settings) {
    corners_.reserve(NavMesh::maxPathCorners);
    lengthAfter_.reserve(NavMesh::maxPathCorners);
}

bool NavMotion::teleport(const glm::vec3& position, float facingDegrees) {
    speed_ = 0.0f;
    velocity_ = glm::vec3(0.0f);
    facing_ = wrapDegrees(facingDegrees);
    NavPoint found;
    if (!mesh_.locate(position, found)) {
        // An invalid point makes step and push do nothing. The destination survives, so the next
        // successful teleport queries its path again.
        point_ = NavPoint{};
        hasPath_ = false;
        return false;
    }
    point_ = found;
    // A jump can land anywhere, even on another storey straight above the old path.
    if (destinationSet_) queryPending_ = true;
    return true;
}

void NavMotion::push(const glm::vec3& offset) {
    if (!point_.valid()) return;
    point_ = mesh_.moveAlongSurface(point_, point_.position + glm::vec3(offset.x, 0.0f, offset.z));
}

bool NavMotion::setDestination(const glm::vec3& destination) {
    // Compares with the destination last queried, not the last one passed in, so small moves add
    // up: at 0.1 m tolerance, steps of 0.04 m trigger a query on the third.
    if (!destinationSet_ || glm::distance(destination, requested_) > settings_.repathDistance) {
        requested_ = destination;
        destinationSet_ = true;
        queryPending_ = true;
    }
    refreshPath();
    return hasPath_;
}

// Leaves speed_ alone, so step brakes from the current speed instead of halting at once.
void NavMotion::clearDestination() {
    destinationSet_ = false;
    queryPending_ = false;
    hasPath_ = false;
    corners_.clear();
    lengthAfter_.clear();
}

bool NavMotion::arrived() const {
    return hasPath_ && remainingDistance() <= settings_.stoppingDistance + arriveEpsilon;
}

float NavMotion::remainingDistance() const {
    if (!hasPath_) return std::numeric_limits<float>::infinity();
    if (nextCorner_ >= corners_.size()) return 0.0f;
    return glm::distance(point_.position, corners_[nextCorner_]) + lengthAfter_[nextCorner_];
}

void NavMotion::refreshPath() {
    if (!destinationSet_ || !point_.valid()) return;
    // A failed query is not repeated each frame: it leaves both flags false until the destination
    // moves far enough or the agent is teleported.
    if (queryPending_ || (hasPath_ && offCorridor())) queryPath();
}

void NavMotion::queryPath() {
    ++pathQueries_;
    queryPending_ = false;
    hasPath_ = false;
    nextCorner_ = 0;
    lengthAfter_.clear();
    NavPoint goal;
    if (!mesh_.locate(requested_, goal) || !mesh_.findPath(point_, goal, corners_)) {
        corners_.clear();
        return;
    }
    hasPath_ = true;
    goal_ = corners_.back();
    lengthAfter_.resize(corners_.size());
    lengthAfter_.back() = 0.0f;
    // Sums the legs from the end backwards: legs of 3 m and 4 m give 7, 4, 0. A single corner
    // skips the loop.
    for (std::size_t i = corners_.size() - 1; i-- > 0;) {
        lengthAfter_[i] = lengthAfter_[i + 1] + glm::distance(corners_[i], corners_[i + 1]);
    }
    // The first corner is where the agent stands.
    nextCorner_ = corners_.size() > 1 ? 1 : 0;
}

bool NavMotion::offCorridor() const {
    // At index 0 there is no previous corner, hence no leg to stray from.
    if (nextCorner_ == 0 || nextCorner_ >= corners_.size()) return false;
    return distanceToSegment(flat(point_.position), flat(corners_[nextCorner_ - 1]),
                             flat(corners_[nextCorner_])) > settings_.corridorTolerance;
}

void NavMotion::advanceCorners() {
    // Corners before the last one are let go a little early, or once the agent is level with
    // them, so it never doubles back to touch one.
    while (nextCorner_ + 1 < corners_.size()) {
        const glm::vec2 here = flat(point_.position);
        const glm::vec2 corner = flat(corners_[nextCorner_]);
        const glm::vec2 incoming = corner - flat(corners_[nextCorner_ - 1]);
        const bool near = glm::distance(here, corner) <= settings_.radius;
        // A corner passed wide counts too: walking 4 m along +X to (4, 0), an agent at (4.1, 0.6)
        // is outside the radius, but the dot product is 0.4.
        const bool level = glm::dot(here - corner, incoming) >= 0.0f;
        if (!near && !level) break;
        ++nextCorner_;
    }
}

void NavMotion::turnToward(const glm::vec2& direction, float dt) {
    const float wanted = std::atan2(direction.x, direction.y) / degreesToRadians;
    // Wrapping picks the shorter way round: from 170 to -170 is a turn of 20, not -340.
    const float turn = wrapDegrees(wanted - facing_);
    const float limit = std::max(settings_.angularSpeed, 0.0f) * dt;
    facing_ = wrapDegrees(facing_ + std::clamp(turn, -limit, limit));
}

void NavMotion::step(float dt) {
    velocity_ = glm::vec3(0.0f);
    // Written as a negation so a NaN dt is rejected too; dt divides the displacement below.
    if (!(dt > 0.0f) || !point_.valid()) return;
    refreshPath();

    const float acceleration = std::max(settings_.acceleration, 0.01f);
    float targetSpeed = 0.0f;
    float allowance = std::numeric_limits<float>::infinity();
    if (hasPath_) {
        advanceCorners();
        const float spare = remainingDistance() - settings_.stoppingDistance;
        if (spare <= arriveEpsilon) {
            speed_ = 0.0f;
            return;
        }
        const glm::vec3& corner = corners_[nextCorner_];
        const glm::vec2 toCorner = flat(corner) - flat(point_.position);
        const float cornerDistance = glm::length(toCorner);
        if (cornerDistance > 1e-5f) {
            const glm::vec2 direction = toCorner / cornerDistance;
            turnToward(direction, dt);
            const float heading = facing_ * degreesToRadians;
            // Cosine of the angle between facing and the corner: 60 degrees off halves the target
            // speed, 90 or more makes it zero.
            const float alignment = glm::dot(glm::vec2(std::sin(heading), std::cos(heading)), direction);
            targetSpeed = settings_.speed * std::max(alignment, 0.0f);
        }
        // Brake so the agent comes to rest exactly at the stopping distance.
        targetSpeed = std::min(targetSpeed, std::sqrt(2.0f * acceleration * spare));
        // Caps this frame's move so a long frame cannot overshoot: at 2 m/s for 0.1 s with 0.15 m
        // to spare, it moves 0.15 m.
        allowance = spare;
        // And ease off ahead of a sharp turn: it takes turn / angularSpeed seconds, in which
        // the agent should cover about two radii.
        if (nextCorner_ + 1 < corners_.size() && cornerDistance > 1e-5f) {
            const glm::vec2 outgoing = flat(corners_[nextCorner_ + 1]) - flat(corner);
            const float outgoingLength = glm::length(outgoing);
            if (outgoingLength > 1e-5f) {
                // Rounding can push the cosine just past 1, where acos would return NaN.
                const float cosine =
                    std::clamp(glm::dot(toCorner, outgoing) / (cornerDistance * outgoingLength), -1.0f, 1.0f);
                const float turn = std::acos(cosine);
                if (turn > 1e-3f) {
                    // With the default settings a 90 degree turn takes 0.375 s, so 0.7 m in that
                    // time allows about 1.87 m/s.
                    const float turnSpeed = 2.0f * settings_.radius * std::max(settings_.angularSpeed, 1.0f) *
                                            degreesToRadians / turn;
                    // Braking room left before the corner is let go at one radius. From 0.6 m
                    // away, 0.25 m remains, which raises the 1.87 m/s limit to about 2.74 m/s.
                    const float lead = std::max(cornerDistance - settings_.radius, 0.0f);
                    targetSpeed =
                        std::min(targetSpeed, std::sqrt(turnSpeed * turnSpeed + 2.0f * acceleration * lead));
                }
            }
        }
    }

    if (targetSpeed > speed_) {
        speed_ = std::min(targetSpeed, speed_ + acceleration * dt);
    } else {
        speed_ = std::max(targetSpeed, speed_ - 2.0f * acceleration * dt);
    }
    if (speed_ <= 0.0f) {
        speed_ = 0.0f;
        return;
    }
    // The step follows the facing, not the line to the corner, so a turning agent walks a curve.
    const float distance = std::min(speed_ * dt, allowance);
    const float heading = facing_ * degreesToRadians;
    const glm::vec3 start = point_.position;
    const glm::vec3 target = start + glm::vec3(std::sin(heading), 0.0f, std::cos(heading)) * distance;
    NavPoint moved = mesh_.moveAlongSurface(point_, target);
    // Sliding along the mesh edge lands on the edge point closest to the target, which can be
    // a little further than the step; walk only the step's length toward it.
    const glm::vec2 slide = flat(moved.position) - flat(start);
    const float slideLength = glm::length(slide);
    if (slideLength > distance * 1.001f) {
        const glm::vec2 shortened = flat(start) + slide * (distance / slideLength);
        moved = mesh_.moveAlongSurface(point_, glm::vec3(shortened.x, start.y, shortened.y));
    }
    point_ = moved;
    // Taken from the real displacement, so it includes climbing and shrinks when the mesh edge
    // holds the agent back, while speed_ does not.
    velocity_ = (point_.position - start) / dt;
}

}  // namespace hm
