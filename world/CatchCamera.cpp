#include "world/CatchCamera.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/PhysicsWorld.h"

namespace hm {

namespace {
// Where round the face the lens may stand instead, turned about it as one with its view so the
// face keeps its place in the picture: swung to either side (beyond a quarter turn the face is no
// longer seen), and lowered to the face's height under a low ceiling. Nearest turn first.
struct Turn {
    float swing, lower;  // degrees
};
constexpr Turn kTurns[] = {{0, 0},    {0, 15},    {30, 0},  {-30, 0},  {30, 15}, {-30, 15}, {60, 0},
                           {-60, 0},  {60, 15},   {-60, 15}, {90, 0},  {-90, 0}, {90, 15},  {-90, 15}};
// What a degree of turn is worth in metres of nearness: a face seen straight on from a little
// closer reads better than one seen from the side, until the lens is right on it.
constexpr float kTurnCost = 0.1f / 30;
constexpr float kStayBonus = 0.03f;   // m: the last choice holds unless another is clearly better
constexpr float kSurfaceGap = 0.01f;  // m kept between the swept lens and what it met

Quat turnAbout(const Vec3& offset, const Turn& t) {
    Vec3 flat(offset.x, 0, offset.z);
    Quat lower(1, 0, 0, 0);
    if (t.lower != 0 && glm::length(flat) > 1e-4f)
        lower = glm::angleAxis(glm::radians(t.lower), glm::normalize(glm::cross(kUp, flat)));
    return glm::angleAxis(glm::radians(t.swing), kUp) * lower;
}
}  // namespace

void CatchCamera::onEnabled() { follow(); }

void CatchCamera::onLateUpdate() { follow(); }

float CatchCamera::clearDistance(const Vec3& from, const Vec3& offset, Vec3& direction) const {
    const float length = glm::length(offset);
    if (!(length > 1e-4f)) {
        direction = Vec3(0);
        return 0;
    }
    direction = offset / length;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return length;
    // Cast from the face outwards: the face is always clear, the wall is what the lens meets.
    auto hit = world->sphereCast(from, clearance, direction, length, blockingLayers.bits);
    if (!hit) return length;
    return std::max(0.0f, hit->distance - kSurfaceGap);
}

void CatchCamera::follow() {
    Object& self = object();
    Object* parent = self.parent();
    if (!haveWanted_) {
        wanted_ = {self.localPosition(), self.localRotation()};
        haveWanted_ = true;
    }
    const Vec3 wantedPosition = parent ? parent->transformPoint(wanted_.position) : wanted_.position;
    const Quat wantedRotation = parent ? parent->rotation() * wanted_.rotation : wanted_.rotation;
    if (!face) {
        self.setPosition(wantedPosition);
        self.setRotation(wantedRotation);
        return;
    }
    const Vec3 from = face->position();
    const Vec3 offset = wantedPosition - from;
    const float wantedDistance = glm::length(offset);

    // The turn that scores best: its room, up to the wanted distance, less what it turns.
    size_t best = 0;
    float bestDistance = 0, bestScore = -1e9f;
    Vec3 bestDirection(0);
    for (size_t i = 0; i < std::size(kTurns); ++i) {
        const Turn& t = kTurns[i];
        const float cost = (std::abs(t.swing) + t.lower) * kTurnCost - (i == lastTurn_ ? kStayBonus : 0.0f);
        // Nearest first: once no turn further out can beat the best, the rest need no casts.
        if (wantedDistance - cost <= bestScore && i != lastTurn_) continue;
        Vec3 direction;
        const float distance = clearDistance(from, turnAbout(offset, t) * offset, direction);
        const float score = std::min(distance, wantedDistance) - cost;
        if (score > bestScore) {
            best = i;
            bestScore = score;
            bestDistance = distance;
            bestDirection = direction;
        }
    }
    lastTurn_ = best;

    if (best == 0 && bestDistance >= wantedDistance) {
        self.setPosition(wantedPosition);  // nothing in the way: exactly the template's place
        self.setRotation(wantedRotation);
        return;
    }
    self.setPosition(from + bestDirection * std::min(bestDistance, wantedDistance));
    self.setRotation(turnAbout(offset, kTurns[best]) * wantedRotation);
}

}  // namespace hm
