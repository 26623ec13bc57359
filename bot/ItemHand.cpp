#include "bot/ItemHand.h"

#include <algorithm>
#include <cmath>

#include "bot/BotControls.h"
#include "bot/BotSenses.h"
#include "bot/PathFollower.h"
#include "bot/RoutePlanner.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"

namespace hm {

namespace {

constexpr float kMaxPower = 2.3f;
constexpr float kPowerStep = 0.07f;   // the bar's rise per frame while the button is held
constexpr float kMinPower = 0.32f;    // slower than this it may not stun (2.8 m/s at the body)
constexpr float kReachMin = 3.7f;     // m: closer than this it is within reach (3 m) before a throw lands
constexpr float kReachMax = 10.0f;    // m: farther than this the aim is too rough
// m above its feet a throw is aimed through (its body reaches 2.5 m): high on the body, so the
// arc is flat and fast, unless something overhead is in the way.
constexpr float kAimHeights[] = {1.9f, 1.4f, 0.9f};
constexpr float kGatherPace = 8.0f;   // m/s each second it speeds up by
constexpr float kFlickRate = 900.0f;  // degrees per second the view is swung round to throw
constexpr float kCatchReach = 3.3f;   // m: within this it catches (with a margin)
constexpr float kHuntPace = 5.0f;     // m/s it runs at when it hunts
constexpr float kDetour = 2.0f;       // m of walk more than the way itself an item is worth
constexpr float kBesideWay = 1.0f;    // m off the way an item may lie to be worth taking
constexpr float kAimTolerance = 2.5f; // degrees of heading error a throw is let go with

const char* kPickButton = "Canvas:UIController.pickButton";
const char* kDropButton = "Canvas:UIController.dropButton";

float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

Vec3 itemCentre(const Object& o) {
    if (auto* c = o.getComponent<CapsuleCollider>()) return o.transformPoint(c->center);
    if (auto* b = o.getComponent<BoxCollider>()) return o.transformPoint(b->center);
    if (auto* s = o.getComponent<SphereCollider>()) return o.transformPoint(s->center);
    return o.position();
}

// Where the throw leaves the hands: the held item, or where the hands are.
Vec3 releasePoint(const BotSenses& senses) {
    if (Object* item = senses.heldItem()) return item->position();
    const Vec3 f = senses.player().forward(), r = senses.player().right();
    return senses.feet() + Vec3(0, 1.3f, 0) + f * 0.6f + r * 0.28f;
}

// How far a spot lies off a route (flat metres, on the route's storey), over its first stretch,
// and how far along the route its nearest point is.
float offWay(const std::vector<Vec3>& way, const Vec3& spot, float& along) {
    float best = 1e9f, walked = 0;
    along = 0;
    for (size_t i = 1; i < way.size() && walked < 20.0f; ++i) {
        const Vec3 a = way[i - 1], b = way[i];
        const float piece = glm::distance(a, b);
        if (std::abs(a.y - spot.y) <= 1.0f || std::abs(b.y - spot.y) <= 1.0f) {
            const Vec2 ab(b.x - a.x, b.z - a.z), ap(spot.x - a.x, spot.z - a.z);
            const float len2 = glm::dot(ab, ab);
            const float t = len2 > 1e-6f ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const float gap = glm::length(ap - ab * t);
            if (gap < best) best = gap, along = walked + piece * t;
        }
        walked += piece;
    }
    return best;
}

}  // namespace

Object* ItemHand::findItem(const BotSenses& senses, const RoutePlanner& routes, float maxWalk,
                           const std::vector<Vec3>& ahead, std::vector<Vec3>& route) {
    const Vec3 feet = senses.feet(), eye = senses.eye();
    Object* best = nullptr;
    float bestLength = maxWalk;
    std::vector<Vec3> way;
    for (Object* item : senses.items()) {
        if (item->removed() || !item->activeInHierarchy()) continue;
        if (std::find(skipped_.begin(), skipped_.end(), item) != skipped_.end()) continue;
        const Vec3 c = itemCentre(*item);
        // On this storey, within an arm's reach of the floor, and in view (nothing between).
        if (c.y < feet.y - 0.2f || c.y > feet.y + 1.9f || flatDistance(c, feet) > maxWalk) continue;
        if (!senses.clearLine(eye, c)) continue;
        Vec3 stand;
        if (!routes.standPoint(Vec3(c.x, feet.y + 0.2f, c.z), 1.4f, stand) || std::abs(stand.y - feet.y) > 0.6f) continue;
        // Beside the way and ahead on it, not behind: a step aside, never a step back.
        float along;
        if (flatDistance(stand, c) > 1.5f || offWay(ahead, stand, along) > kBesideWay || along < 1.0f) continue;
        if (!routes.plan(feet, stand, way, false)) continue;
        const float length = RoutePlanner::length(way);
        if (length >= bestLength || length > along + kDetour) continue;
        best = item;
        bestLength = length;
        route = way;
    }
    return best;
}

bool ItemHand::take(const BotSenses& senses, BotControls& controls, Object* item, float dt) {
    if (senses.holding()) return true;
    controls.setMove(Vec2(0));
    const float error = lookToward(senses, controls, itemCentre(*item), dt);
    if (error < 1.5f && senses.pickOffered()) controls.click(kPickButton);
    return senses.holding();
}

bool ItemHand::solve(const Vec3& from, const Vec3& to, float pitchDegrees, float& power, float& flight) {
    const float g = 9.81f;
    const float pitch = glm::radians(pitchDegrees);
    const float across = flatDistance(from, to), rise = to.y - from.y;
    const float ahead = 10.0f * std::cos(pitch), up = 5.0f + std::sin(pitch);  // per unit of power
    // Height at the target's distance: up/ahead * d - g d^2 / (2 (ahead p)^2) = rise.
    const float lift = up / ahead * across - rise;
    if (across < 0.1f || lift <= 0) return false;
    power = std::sqrt(g * across * across / (2.0f * ahead * ahead * lift));
    if (power < kMinPower || power > kMaxPower) return false;
    flight = across / (ahead * power);
    return true;
}

bool ItemHand::aim(const BotSenses& senses, const Vec3& enemy, const Vec3& velocity, Vec3& target, float& power,
                   float& flight) const {
    // A hunting enemy runs straight at the player: a throw straight at it meets it on that line,
    // nearer by as much as it closes in meanwhile. (Its pace sideways is no guide: the way it
    // takes bends round furniture and the look at its last steps lags behind.) It gathers pace
    // at about 8 m/s each second up to its run.
    const Vec3 from = releasePoint(senses);
    Vec3 toward(from.x - enemy.x, 0, from.z - enemy.z);
    const float distance = glm::length(toward);
    if (distance < 1e-3f) return false;
    toward /= distance;
    const float pace = std::clamp(glm::dot(Vec3(velocity.x, 0, velocity.z), toward), 0.0f, kHuntPace);
    auto closing = [&](float t) {
        const float rise = (kHuntPace - pace) / kGatherPace;  // s to full pace
        return t <= rise ? pace * t + 0.5f * kGatherPace * t * t
                         : pace * rise + 0.5f * kGatherPace * rise * rise + kHuntPace * (t - rise);
    };
    // High on its body first (a flatter, faster arc), lower where a lintel or a beam is in the way.
    for (float height : kAimHeights) {
        flight = 0;
        bool found = false;
        for (int k = 0; k < 3; ++k) {
            const Vec3 meet = enemy + Vec3(0, height, 0) + toward * closing(flight);
            float p, t;
            if (!solve(from, meet, senses.pitch(), p, t) && !solve(from, meet, 0.0f, p, t)) break;
            target = meet, power = p, flight = t, found = true;
        }
        if (found && arcClear(senses, from, target, power)) return true;
    }
    return false;
}

bool ItemHand::arcClear(const BotSenses& senses, const Vec3& from, const Vec3& target, float power) const {
    Vec3 heading(target.x - from.x, 0, target.z - from.z);
    const float across = glm::length(heading);
    if (across < 1e-3f) return false;
    heading /= across;
    const float g = senses.gravity();
    const float ahead = 10.0f * power, up = 5.0f * power;  // near enough for a level view
    const float flight = across / ahead;
    // Along the arc, and a hand's breadth above it (the item has a size).
    for (const float lift : {0.0f, 0.15f}) {
        Vec3 last = from + Vec3(0, lift, 0);
        for (int k = 1; k <= 10; ++k) {
            const float t = flight * float(k) / 10.0f;
            const Vec3 p = from + heading * (ahead * t) + Vec3(0, up * t - 0.5f * g * t * t + lift, 0);
            if (!senses.clearLine(last, p)) return false;
            last = p;
        }
    }
    return true;
}

bool ItemHand::canHit(const BotSenses& senses, const Vec3& enemy, const Vec3& velocity) const {
    if (!senses.holding()) return false;
    const float distance = flatDistance(senses.feet(), enemy);
    if (distance < kReachMin || distance > kReachMax || std::abs(enemy.y - senses.feet().y) > 1.0f) return false;
    Vec3 target;
    float power, flight;
    if (!aim(senses, enemy, velocity, target, power, flight)) return false;
    // Worth it only if the throw lands before it is within reach: the turn, the charge and the
    // flight against its run (less the bot's own steps back).
    const Vec3 from = releasePoint(senses);
    const float yaw = glm::degrees(std::atan2(target.x - from.x, target.z - from.z));
    float turn = std::abs(yaw - senses.yaw());
    if (turn > 180.0f) turn = 360.0f - turn;
    const float needed = turn / kFlickRate + (power / kPowerStep + 2.0f) / 60.0f + flight;
    return (distance - kCatchReach) / (kHuntPace - 2.0f) >= needed;
}

ItemHand::Throw ItemHand::throwAt(const BotSenses& senses, BotControls& controls, const Vec3& enemy,
                                  const Vec3& velocity, float dt) {
    if (!senses.holding()) {
        charging_ = false;
        return Throw::Thrown;
    }
    Vec3 target;
    float power, flight;
    if (!aim(senses, enemy, velocity, target, power, flight)) {
        abort(controls);
        return Throw::NoShot;
    }
    // Facing it from the hands (they are to the right of the eyes), the view level.
    const Vec3 from = releasePoint(senses);
    const float yaw = glm::degrees(std::atan2(target.x - from.x, target.z - from.z));
    const float error = turnToward(senses, controls, yaw, 0.0f, dt, kFlickRate);
    if (!charging_) {
        if (error > kAimTolerance * 4) return Throw::Aiming;
        if (!controls.hold(kDropButton)) return Throw::NoShot;
        charging_ = true;
        lastPower_ = -1;
        return Throw::Charging;
    }
    const float shown = senses.throwPowerShown();
    const bool rising = shown > lastPower_;
    lastPower_ = shown;
    // The bar goes on rising during the frame the button is let go in.
    if (shown >= 0 && rising && shown + kPowerStep * 0.5f >= power && error <= kAimTolerance) {
        controls.release(kDropButton);
        charging_ = false;
        lastFlight_ = flight;
        return Throw::Thrown;
    }
    return Throw::Charging;
}

void ItemHand::abort(BotControls& controls) {
    if (!charging_) return;
    // A throw at whatever power the bar shows, where the view looks: better than keeping the
    // button held while running.
    controls.release(kDropButton);
    charging_ = false;
}

}  // namespace hm
