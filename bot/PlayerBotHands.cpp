// The player bot's hands: fetching a loose item to carry, and throwing it at a hunting enemy.
#include <cmath>

#include "bot/PlayerBot.h"
#include "platform/core/Object.h"

namespace hm {

namespace {
constexpr float kArmDetour = 6.0f;       // m of walk to an item to carry, at most
constexpr double kArmGiveUp = 4.0;       // s before an item that will not come to hand is left
constexpr double kTakeGiveUp = 1.0;      // s beside it before it is given up
constexpr double kArmLookInterval = 1.0; // s between looks round for one
constexpr double kAimGiveUp = 1.0;       // s a throw may take to line up
constexpr double kStunMinimum = 7.0;     // s a stun lasts at the least
constexpr float kStandingStill = 0.4f;   // m/s: a hunting enemy this slow has been stunned
}  // namespace

bool PlayerBot::arm(float dt) {
    if (!caution_ || !senses_.enemy() || senses_.holding()) {
        armItem_ = nullptr;
        return false;
    }
    if (!armItem_) {
        // Only what lies beside the way about to be walked: a detour is time in the open.
        if (now_ < nextArmLook_ || !routeValid_ || !follower_.active()) return false;
        nextArmLook_ = now_ + kArmLookInterval;
        std::vector<Vec3> ahead, route;
        follower_.remaining(senses_.feet(), ahead);
        armItem_ = hand_.findItem(senses_, routes_, kArmDetour, ahead, route);
        if (!armItem_) return false;
        armStand_ = route.back();
        armSince_ = now_;
        armAt_ = -1;
        follower_.start(std::move(route), 0.35f);
        routeValid_ = false;
        note("take " + armItem_->name());
    }
    if (armItem_->removed() || !armItem_->activeInHierarchy() || now_ - armSince_ > kArmGiveUp) {
        hand_.skip(armItem_);
        armItem_ = nullptr;
        follower_.stop();
        return false;
    }
    // Back on the way to it after a wait elsewhere.
    if (!follower_.active() && glm::length(Vec2(armStand_.x - senses_.feet().x, armStand_.z - senses_.feet().z)) > 0.6f) {
        std::vector<Vec3> route;
        if (!routes_.plan(senses_.feet(), armStand_, route, false)) {
            hand_.skip(armItem_);
            armItem_ = nullptr;
            return false;
        }
        follower_.start(std::move(route), 0.35f);
    }
    if (follower_.active()) {
        const auto state = follower_.update(senses_, controls_, dt, false);
        if (state == PathFollower::State::Walking) return true;
        if (state != PathFollower::State::Arrived) {
            hand_.skip(armItem_);
            armItem_ = nullptr;
            return false;
        }
    }
    // At its side: it comes to hand at once or not at all (behind a shelf's edge, say).
    if (armAt_ < 0) armAt_ = now_;
    if (now_ - armAt_ > kTakeGiveUp) {
        hand_.skip(armItem_);
        armItem_ = nullptr;
        routeValid_ = false;
        return false;
    }
    if (hand_.take(senses_, controls_, armItem_, dt)) {
        note("holding " + armItem_->name());
        armItem_ = nullptr;
        routeValid_ = false;
    }
    return true;
}

bool PlayerBot::tryThrow(float dt) {
    // A throw on its way: stay out of its reach, facing it, until it lands (running on might
    // lead past it).
    if (!throwing_ && now_ < hitDueAt_ + 0.2 && !stunned()) {
        backAway(dt);
        watchEnemy(dt);
        return true;
    }
    if (!throwing_) {
        if (!senses_.holding() || stunned() || now_ - thrownAt_ < 1.0 || !watch_.known()) return false;
        if (!hand_.canHit(senses_, watch_.position(), watch_.velocity())) return false;
        throwing_ = true;
        throwSince_ = now_;
        note("throwing");
    }
    backAway(dt);
    const auto result = hand_.throwAt(senses_, controls_, watch_.position(), watch_.velocity(), dt);
    if (result == ItemHand::Throw::Thrown) {
        thrownAt_ = now_;
        hitDueAt_ = now_ + hand_.lastFlight();
        throwing_ = false;
        routeValid_ = false;
        note("thrown");
        return true;
    }
    if (result == ItemHand::Throw::NoShot || now_ - throwSince_ > kAimGiveUp) {
        hand_.abort(controls_);
        throwing_ = false;
        routeValid_ = false;
        return false;
    }
    return true;
}

void PlayerBot::backAway(float) {
    // Backing away while lining up gains time: it closes in at a walk's pace less.
    controls_.setRun(false);
    const Vec3 feet = senses_.feet(), back = -senses_.player().forward();
    const bool room = senses_.clearLine(feet + Vec3(0, 0.5f, 0), feet + Vec3(0, 0.5f, 0) + back * 1.2f);
    controls_.setMove(Vec2(0, room ? -1.0f : 0.0f));
}

void PlayerBot::watchStun() {
    // A hunting enemy keeps coming; one that stands still soon after a throw has been hit.
    if (now_ < hitDueAt_ + 0.3 || now_ > hitDueAt_ + 2.0 || stunned() || !watch_.known()) return;
    if (glm::length(watch_.velocity()) < kStandingStill && senses_.chaseMusic()) {
        stunnedUntil_ = thrownAt_ + kStunMinimum;
        note("stunned");
    }
}

}  // namespace hm
