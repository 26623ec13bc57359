#include "bot/PlayerBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level_ui/UIController.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"

namespace hm {

namespace {

constexpr float kAssessInterval = 0.1f;   // s between danger checks
constexpr float kWalkSpeed = 4.2f;        // m/s the player walks
constexpr float kRunSpeed = 6.0f;         // m/s a run averages with the turns
constexpr float kTooClose = 3.0f;         // m: nearer than this the enemy is danger whatever it sees
constexpr float kClearBeforeLeaving = 1.5f;  // s the way must stay clear before a hidden bot comes out
constexpr float kLookHorizon = 2.0f;      // s ahead the enemy's walk is guessed for the way ahead
constexpr float kRefugeHorizon = 3.0f;    // s a refuge must stay out of its sight
constexpr float kShutReach = 2.6f;        // m: an open door this near can be shut between it and the bot
constexpr float kDoorStandOff = 1.3f;     // m from a door's gap to stand clear of its leaf
constexpr float kRunReserve = 0.45f;      // share of stamina kept for running from the enemy
constexpr float kBedPreference = 4.0f;    // m of walk a bed is worth over a spot on the floor
constexpr float kBeyondDoor = 6.0f;       // m of the way behind a shut door that must be out of sight to open it
constexpr float kDoorHorizon = 2.5f;      // s that stretch must stay so
constexpr double kPlanRetry = 1.0;        // s before a way not found is looked for again
constexpr double kReplanWhileHolding = 0.5;  // s between plans of the way ahead while holding
constexpr float kImminent = 3.0f;         // s: a spot it may be seen from this soon is left (it can turn at a stop)
constexpr float kRouteLook = 10.0f;       // m of the way ahead that must be out of its sight
constexpr float kHoldNear = 6.0f;         // m: nearer than this and coming on, it is not waited for

const char* kLockButton = "Canvas:UIController.lockButton";
const char* kHideButton = "Canvas:UIController.hideButton";
const char* kUnhideButton = "Canvas:UIController.unhideButton";
const char* kActivateButton = "Canvas:UIController.activateButton";
const char* kDeactivateButton = "Canvas:UIController.deactivateButton";
const char* kDonutButton = "Canvas:UIController.donutButton";
const char* kTasksButton = "Canvas:UIController.playControl7";

float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// The centre of an object's trigger volume, or of the object itself.
Vec3 volumeCentre(const Object& o) {
    if (auto* box = o.getComponent<BoxCollider>()) return o.transformPoint(box->center);
    if (auto* sphere = o.getComponent<SphereCollider>()) return o.transformPoint(sphere->center);
    return o.position();
}

}  // namespace

PlayerBot::PlayerBot(Engine& engine) : engine_(engine), controls_(engine) {}

bool PlayerBot::begin(std::string& error) {
    if (!senses_.attach(engine_, error)) return false;
    // A shut door is opened only when what lies behind it is out of the enemy's sight: once it
    // opens, the enemy sees through it as well as the bot.
    follower_.setDoorGate([this](int, float at) {
        if (!caution_ || !watch_.known()) return true;
        std::vector<Vec3> rest, beyond;
        follower_.remaining(senses_.feet(), rest);
        for (float s = at + 0.5f; s <= at + kBeyondDoor; s += 1.0f) beyond.push_back(RoutePlanner::along(rest, s));
        return !seenAny(beyond, kDoorHorizon);
    });
    if (!routes_.attach(*engine_.scene(), &senses_)) return error = "the house has no floor plan to walk", false;

    // The task, as the tasks window tells it (game time stands still while it is open).
    std::string text;
    if (controls_.click(kTasksButton).empty()) {
        text = senses_.taskText();
        Object* window = senses_.ui().tasksWindow;
        Object* close = window ? window->findPath("CloseButton") : nullptr;
        std::string closeError = "the tasks window has no close button";
        if (close) {
            std::string path;
            for (const Object* o = close; o; o = o->parent()) path = o->name() + (path.empty() ? "" : "/" + path);
            closeError = controls_.click(path);
        }
        if (!closeError.empty()) return error = "cannot close the tasks window: " + closeError, false;
    } else {
        text = senses_.taskText();
    }
    TaskObjects objects;
    objects.key = senses_.present("Key");
    objects.padlock = !engine_.scene()->findAllWithTag("Lock").empty();
    objects.deactivationItem = senses_.present("ItemForDisactivate");
    objects.deactivationPlace = senses_.present("DisActivateObj");
    objects.activationItem = senses_.present("ItemForActivate");
    objects.activationPlace = senses_.present("ActivateObj");
    objects.loot = senses_.present("Loot");
    objects.home = senses_.present("Home");
    if (!readLevelRule(text, objects, rule_)) return error = "the task says nothing the bot can do: " + text, false;
    steps_ = stepsFor(rule_);
    step_ = 0;
    return true;
}

std::string PlayerBot::activity() const {
    switch (mode_) {
        case Mode::Hold: return "waiting out of sight";
        case Mode::Evade: return "getting out of sight";
        case Mode::Flee: return "running to hide";
        case Mode::Hidden: return "hidden";
        case Mode::Task: break;
    }
    if (walkOnly_) return "walking";
    if (step_ >= steps_.size()) return "done";
    const TaskStep& s = steps_[step_];
    switch (s.kind) {
        case TaskStep::Kind::Collect: return "collect " + s.object;
        case TaskStep::Kind::Enter: return "enter " + s.object;
        case TaskStep::Kind::OpenPadlock: return "open padlock";
        case TaskStep::Kind::UseAt: return "use at " + s.object;
        case TaskStep::Kind::Survive: return "survive";
    }
    return "";
}

void PlayerBot::walkTo(const Vec3& point) {
    walkOnly_ = true;
    walkGoal_ = point;
    routeValid_ = false;
    setMode(Mode::Task);
}

void PlayerBot::note(const std::string& what) const {
    if (!trace_) return;
    char line[200];
    const Vec3 p = senses_.feet(), e = watch_.position();
    std::snprintf(line, sizeof line, "%7.2f  %-22s player (%.1f %.1f %.1f)  enemy (%.1f %.1f %.1f)%s", now_,
                  what.c_str(), p.x, p.y, p.z, e.x, e.y, e.z, watch_.known() ? "" : " (last known)");
    trace_(line);
}

void PlayerBot::setMode(Mode m) {
    if (m == mode_) return;
    mode_ = m;
    modeSince_ = now_;
    routeValid_ = false;
    clearFor_ = 0;
    follower_.stop();
    shutting_ = -1;
    if (throwing_) hand_.abort(controls_);
    throwing_ = false;
    controls_.setMove(Vec2(0));
    controls_.setRun(false);
    note(activity());
}

void PlayerBot::beforeFrame(float dt) {
    controls_.beforeFrame();
    now_ = engine_.clock().gameTime();
    if (senses_.wonShown() || senses_.lostShown()) {
        controls_.releaseAll();
        return;
    }
    watch_.observe(senses_, now_);
    watchStun();
    sinceAssess_ += dt;
    if (sinceAssess_ >= kAssessInterval) {
        sinceAssess_ = 0;
        assess();
    }
    switch (mode_) {
        case Mode::Task: actTask(dt); break;
        case Mode::Hold: actHold(dt); break;
        case Mode::Evade: actEvade(dt); break;
        case Mode::Flee: actFlee(dt); break;
        case Mode::Hidden: actHidden(dt); break;
    }
}

// ---- Danger ---------------------------------------------------------------------------------

bool PlayerBot::tooClose(const Vec3& enemy, const Vec3& spot) const {
    // Close by with nothing solid between, whatever its eyes meet low down (a table, a bed's end).
    return flatDistance(enemy, spot) < kTooClose && std::abs(enemy.y - spot.y) < 2.0f &&
           senses_.clearLine(enemy + Vec3(0, 1.2f, 0), spot + Vec3(0, 1.2f, 0));
}

bool PlayerBot::seenAny(const std::vector<Vec3>& spots, float horizon) const {
    if (!watch_.known() && now_ - watch_.lastSeen() > 3.0) return false;
    // Where it may be is worked out once per moment and horizon: each guess is a walk on the plan.
    if (now_ != spotsTime_ || horizon != spotsHorizon_) {
        watch_.possible(routes_, horizon, enemySpots_, &senses_);
        spotsTime_ = now_;
        spotsHorizon_ = horizon;
    }
    for (const Vec3& e : enemySpots_)
        for (const Vec3& s : spots) {
            if (tooClose(e, s)) return true;
            if (EnemyWatch::wouldSee(senses_, e, s)) return true;
        }
    return false;
}

bool PlayerBot::seenSoon(const std::vector<Vec3>& spots, float horizon) const {
    if (!watch_.known() && now_ - watch_.lastSeen() > 3.0) return false;
    for (float t = 0; t <= horizon + 1e-3f; t += 0.5f) {
        const Vec3 e = watch_.predict(routes_, t, &senses_);
        for (const Vec3& s : spots) {
            if (tooClose(e, s)) return true;
            if (EnemyWatch::wouldSee(senses_, e, s)) return true;
        }
    }
    return false;
}

bool PlayerBot::routeAheadSeen() const {
    scratch_.clear();
    const Vec3 feet = senses_.feet();
    scratch_.push_back(feet);
    if (follower_.active()) {
        std::vector<Vec3> rest;
        follower_.remaining(feet, rest);
        for (float s = 1.0f; s <= kRouteLook; s += 1.4f) scratch_.push_back(RoutePlanner::along(rest, s));
    }
    return seenAny(scratch_, kLookHorizon);
}

void PlayerBot::assess() {
    if (!caution_ || senses_.enemy() == nullptr) return;
    const bool hunted = senses_.chaseMusic();
    const bool survive = step_ < steps_.size() && steps_[step_].kind == TaskStep::Kind::Survive && !walkOnly_;
    if (mode_ == Mode::Hidden) return;
    if (hunted) {
        if (mode_ != Mode::Flee) {
            if (trace_)
                note(std::string("noticed; line ") +
                     (EnemyWatch::wouldSee(senses_, watch_.position(), senses_.feet()) ? "clear" : "blocked"));
            setMode(Mode::Flee);
        }
        return;
    }
    if (mode_ == Mode::Flee) setMode(Mode::Task);
    if (survive) return;  // the survive step looks after itself: a bed, or out of sight

    switch (mode_) {
        case Mode::Task:
            if (routeAheadSeen()) {
                // Standing still is enough unless the spot itself is about to come into its sight;
                // a flight of stairs is seen from both floors, so one is not stopped on.
                scratch_.assign(1, senses_.feet());
                const bool soon = seenAny(scratch_, kImminent) || comingStraight();
                if (follower_.onFlight()) {
                    if (soon) setMode(Mode::Evade);
                } else {
                    setMode(soon && doorToShut() < 0 ? Mode::Evade : Mode::Hold);
                }
            }
            break;
        case Mode::Hold: {
            scratch_.assign(1, senses_.feet());
            if ((comingStraight() || seenAny(scratch_, kImminent)) && shutting_ < 0 && doorToShut() < 0) {
                setMode(Mode::Evade);
                break;
            }
            if (shutting_ >= 0) break;
            // Go on once the way ahead has stayed clear for a moment.
            if (step_ < steps_.size() || walkOnly_) {
                Vec3 target;
                float arrive;
                if (walkOnly_) target = walkGoal_;
                else if (!stepTarget(steps_[step_], target, arrive)) break;
                // The way is planned afresh now and then, not at every look.
                if (now_ - holdRouteAt_ > kReplanWhileHolding || glm::distance(holdRouteFrom_, senses_.feet()) > 0.5f) {
                    holdRouteOk_ = routes_.plan(senses_.feet(), target, holdRoute_);
                    holdRouteAt_ = now_;
                    holdRouteFrom_ = senses_.feet();
                }
                if (holdRouteOk_) {
                    const std::vector<Vec3>& route = holdRoute_;
                    scratch_.assign(1, senses_.feet());
                    for (float s = 1.0f; s <= kRouteLook; s += 1.4f) scratch_.push_back(RoutePlanner::along(route, s));
                    if (!seenAny(scratch_, kLookHorizon)) {
                        clearFor_ += kAssessInterval;
                        if (clearFor_ >= 0.5f) setMode(Mode::Task);
                    } else {
                        clearFor_ = 0;
                    }
                }
            }
            break;
        }
        case Mode::Evade:
            // Re-judged as it goes: a refuge that comes into its sight is given up for another.
            if (now_ - modeSince_ > 1.0 && refuge_.bed < 0) {
                scratch_.assign(1, refuge_.spot);
                if (seenAny(scratch_, kRefugeHorizon)) routeValid_ = false;
            }
            break;
        default: break;
    }
}

bool PlayerBot::comingStraight() const {
    // Coming straight this way, near, with no wall between: its look at close range is not judged
    // finely enough to stay (a stair's edge, a bed's end), so the bot moves on.
    const Vec3 me = senses_.feet(), it = watch_.position();
    return watch_.known() && std::abs(it.y - me.y) < 1.5f && flatDistance(it, me) < kHoldNear &&
           glm::dot(watch_.velocity(), me - it) > 0.3f * flatDistance(it, me) &&
           senses_.noWallBetween(it + Vec3(0, 1.2f, 0), me + Vec3(0, 1.2f, 0));
}

bool PlayerBot::findRefuge(bool hunted, Refuge& out) {
    const Vec3 feet = senses_.feet();
    const Vec3 enemy = watch_.position();
    struct Candidate {
        Vec3 spot;
        int bed;
    };
    std::vector<Candidate> candidates;
    for (size_t b = 0; b < senses_.beds().size(); ++b) {
        const BedSight& bed = senses_.beds()[b];
        if (std::abs(bed.centre.y - bed.half.y - feet.y) > 2.0f && flatDistance(bed.centre, feet) > 25.0f) continue;
        candidates.push_back({bed.centre, int(b)});
    }
    if (!hunted) {
        for (float r : {2.0f, 3.5f, 5.0f, 7.0f, 9.0f})
            for (int k = 0; k < 12; ++k) {
                const float a = float(k) * 0.5235988f;
                Vec3 p;
                if (routes_.standPoint(feet + Vec3(std::sin(a) * r, 0.2f, std::cos(a) * r), 0.8f, p) &&
                    std::abs(p.y - feet.y) < 1.0f)
                    candidates.push_back({p, -1});
            }
    }
    float bestScore = 1e9f;
    bool found = false;
    std::vector<Vec3> route, probe;
    for (const Candidate& c : candidates) {
        if (!routes_.plan(feet, c.spot, route, c.bed >= 0)) continue;
        const float length = RoutePlanner::length(route);
        // A stunned enemy neither moves nor catches for a while: a bed past it is worth the run.
        const bool dizzy = hunted && stunned();
        if (length > (dizzy ? 40.0f : hunted ? 30.0f : 16.0f)) continue;
        // The way there: it must not lead past the enemy, nor (unhunted) into its sight.
        const float pace = hunted ? kRunSpeed : kWalkSpeed;
        int seen = 0;
        bool pastIt = false;
        for (float s = 0; s <= length; s += 1.0f) {
            const Vec3 p = RoutePlanner::along(route, s);
            const float t = s / pace;
            const Vec3 e = dizzy ? watch_.position() : watch_.predict(routes_, std::min(t, 3.0f), &senses_);
            if (flatDistance(p, e) < (dizzy ? 0.5f : hunted ? 2.5f : 3.0f) && std::abs(p.y - e.y) < 2.0f) pastIt = true;
            if (!hunted && (EnemyWatch::wouldSee(senses_, e, p) || EnemyWatch::wouldSee(senses_, watch_.position(), p)))
                ++seen;
        }
        if (pastIt) continue;
        if (!hunted) {
            // A shut door on the way would have to be opened, in whatever view lies behind it.
            bool shutOnWay = false;
            for (const auto& x : RoutePlanner::doorCrossings(route, senses_))
                if (senses_.doors()[size_t(x.door)].openFraction() < 0.5f) shutOnWay = true;
            if (shutOnWay) continue;
            probe.assign(1, route.back());
            if (seenAny(probe, kRefugeHorizon)) continue;
            if (seen > 0) continue;
        }
        float score = length + (c.bed >= 0 ? (hunted ? 0.0f : -kBedPreference) : 0.0f);
        // Away from it, not past it to somewhere it has yet to look.
        if (!hunted && flatDistance(route.back(), enemy) < flatDistance(feet, enemy)) continue;
        score -= 0.3f * std::min(10.0f, flatDistance(route.back(), enemy));
        if (score < bestScore) {
            bestScore = score;
            out.spot = c.spot;
            out.bed = c.bed;
            out.route = route;
            found = true;
        }
    }
    return found;
}

bool PlayerBot::hurry() const {
    // Less time in the open is less time to be seen; some breath is kept for a run from it.
    return caution_ && senses_.staminaShown() > kRunReserve;
}

bool PlayerBot::tryHide() {
    if (!senses_.hideOffered()) return false;
    if (!controls_.click(kHideButton).empty()) return false;
    controls_.setRun(false);
    setMode(Mode::Hidden);
    return true;
}

void PlayerBot::watchEnemy(float dt) {
    if (watch_.known()) lookToward(senses_, controls_, watch_.position() + Vec3(0, 1.3f, 0), dt);
}

// ---- Modes ----------------------------------------------------------------------------------

int PlayerBot::doorToShut() const {
    if (!watch_.known() && now_ - watch_.lastSeen() > 3.0) return -1;
    const Vec3 me = senses_.feet(), enemy = watch_.position();
    int best = -1;
    float bestDistance = kShutReach;
    for (size_t i = 0; i < senses_.doors().size(); ++i) {
        const DoorSight& d = senses_.doors()[i];
        // A leaf still swinging counts: the bot may just have opened it and be standing in its gap.
        const bool opening = d.moving() && d.openFraction() >= 0.05f;
        if ((d.openFraction() < 0.5f && !opening) || (d.moving() && !opening) || std::abs(d.middle.y - me.y) > 1.0f)
            continue;
        if (int(i) == gaveUpDoor_ && now_ - gaveUpAt_ < 10.0) continue;
        const float distance = flatDistance(me, d.middle);
        if (distance >= bestDistance) continue;
        // Worth it when the door stands between the enemy and this side of it.
        // Standing in the gap itself counts as this side: a step back and it is shut.
        const float mySide = glm::dot(me - d.middle, d.across), itsSide = glm::dot(enemy - d.middle, d.across);
        if (std::abs(itsSide) < 0.8f || ((mySide < 0) == (itsSide < 0) && std::abs(mySide) > 0.7f)) continue;
        best = int(i);
        bestDistance = distance;
    }
    return best;
}

bool PlayerBot::shutDoor(int door, float dt) {
    const DoorSight& d = senses_.doors()[size_t(door)];
    if (d.openFraction() < 0.05f && !d.moving()) return true;
    shutFor_ += dt;
    if (shutFor_ > 4.0f) {
        gaveUpDoor_ = door;
        gaveUpAt_ = now_;
        return true;
    }
    // On this side of it, clear of the leaf's swing, looking at the leaf.
    const Vec3 me = senses_.feet();
    const float side = glm::dot(watch_.position() - d.middle, d.across) < 0 ? 1.0f : -1.0f;
    const Vec3 spot = d.middle + d.across * (side * kDoorStandOff);
    Vec3 to(spot.x - me.x, 0, spot.z - me.z);
    const float error = lookToward(senses_, controls_, d.leafCentre(), dt);
    if (glm::length(to) > 0.3f) {
        to = glm::normalize(to);
        const Vec3 f = senses_.player().forward(), r = senses_.player().right();
        controls_.setMove(Vec2(glm::dot(to, r), glm::dot(to, f)) * 0.8f);
    } else {
        controls_.setMove(Vec2(0));
    }
    if (!d.moving() && error < 4.0f && senses_.doorOffered() && now_ - shutClickedAt_ > 1.2) {
        if (controls_.click("Canvas:UIController.doorButton").empty()) shutClickedAt_ = now_;
    }
    return false;
}

void PlayerBot::actHold(float dt) {
    controls_.setRun(false);
    if (shutting_ < 0) {
        shutting_ = doorToShut();
        shutFor_ = 0;
    }
    if (shutting_ >= 0) {
        if (shutDoor(shutting_, dt)) shutting_ = -1;
        return;
    }
    controls_.setMove(Vec2(0));
    watchEnemy(dt);
}

void PlayerBot::actEvade(float dt) {
    if (!routeValid_) {
        if (!findRefuge(false, refuge_)) {
            // Nowhere out of sight within reach: a bed as a hunted player would take, else stand.
            if (!findRefuge(true, refuge_)) {
                actHold(dt);
                return;
            }
        }
        follower_.start(refuge_.route, refuge_.bed >= 0 ? 0.2f : 0.3f);
        routeValid_ = true;
    }
    if (refuge_.bed >= 0 && tryHide()) return;
    const auto state = follower_.update(senses_, controls_, dt, false);
    if (state == PathFollower::State::Arrived) {
        if (refuge_.bed >= 0 && !tryHide()) {
            // In reach of the bed but not yet in its volume: step further in.
            controls_.setMove(Vec2(0, 0.5f));
            return;
        }
        setMode(Mode::Hold);
    } else if (state == PathFollower::State::Stuck || state == PathFollower::State::Padlocked) {
        routeValid_ = false;
    }
}

void PlayerBot::actFlee(float dt) {
    if (tryHide()) return;
    if (tryThrow(dt)) return;
    sinceReplan_ += dt;
    if (!routeValid_ || sinceReplan_ > 1.0f) {
        sinceReplan_ = 0;
        if (findRefuge(true, refuge_)) {
            follower_.start(refuge_.route, 0.2f);
        } else {
            // No bed to reach: away from it, as far as the plan goes.
            const Vec3 feet = senses_.feet();
            Vec3 away = feet - watch_.position();
            away.y = 0;
            away = glm::length(away) > 0.1f ? glm::normalize(away) : -senses_.player().forward();
            std::vector<Vec3> route;
            if (routes_.plan(feet, routes_.slide(feet, feet + away * 12.0f), route, false)) follower_.start(route);
        }
        routeValid_ = true;
    }
    // Low on breath: a donut.
    if (senses_.staminaShown() < 0.15f && senses_.donuts() > 0) controls_.click(kDonutButton);
    const auto state = follower_.update(senses_, controls_, dt, true);
    if (state == PathFollower::State::Arrived) {
        controls_.setMove(Vec2(0, 0.6f));  // into the bed's volume
        routeValid_ = false;
    } else if (state != PathFollower::State::Walking) {
        routeValid_ = false;
    }
}

void PlayerBot::actHidden(float dt) {
    controls_.setMove(Vec2(0));
    controls_.setRun(false);
    if (!senses_.hidden()) {
        setMode(Mode::Task);
        return;
    }
    const bool survive = step_ < steps_.size() && steps_[step_].kind == TaskStep::Kind::Survive && !walkOnly_;
    if (survive || !caution_) return;
    if (senses_.chaseMusic()) {
        clearFor_ = 0;
        return;
    }
    scratch_.assign(1, senses_.feet());
    const bool clear = !seenAny(scratch_, 3.0f) &&
                       (!watch_.known() || flatDistance(watch_.position(), senses_.feet()) > 6.0f ||
                        std::abs(watch_.position().y - senses_.feet().y) > 2.0f);
    clearFor_ = clear ? clearFor_ + dt : 0;
    if (clearFor_ >= kClearBeforeLeaving && controls_.click(kUnhideButton).empty()) setMode(Mode::Task);
}

// ---- Task steps -----------------------------------------------------------------------------

Object* PlayerBot::padlockFor(const TaskStep& step) const {
    // A named door's padlock, else the nearest padlock still hanging.
    if (!step.object.empty()) {
        for (const DoorSight& d : senses_.doors())
            if (d.doorway->name() == step.object || d.leaf->name() == step.object) return d.padlock();
        return nullptr;
    }
    Object* best = nullptr;
    float bestDistance = 1e9f;
    for (const DoorSight& d : senses_.doors()) {
        Object* lock = d.padlock();
        if (!lock) continue;
        const float distance = glm::distance(lock->position(), senses_.feet());
        if (distance < bestDistance) bestDistance = distance, best = lock;
    }
    return best;
}

bool PlayerBot::stepTarget(const TaskStep& step, Vec3& target, float& arrive) {
    arrive = 0.3f;
    switch (step.kind) {
        case TaskStep::Kind::Collect:
        case TaskStep::Kind::Enter:
        case TaskStep::Kind::UseAt: {
            Object* o = senses_.present(step.object);
            if (!o) return false;
            target = volumeCentre(*o);
            arrive = 0.25f;
            return true;
        }
        case TaskStep::Kind::OpenPadlock: {
            Object* lock = padlockFor(step);
            if (!lock) return false;
            const DoorSight* door = nullptr;
            for (const DoorSight& d : senses_.doors())
                if (d.padlock() == lock) door = &d;
            // In front of the face it hangs on, a step back from the door.
            Vec3 side = door ? door->across : Vec3(0, 0, 1);
            if (door && glm::dot(lock->position() - door->middle, side) < 0) side = -side;
            target = Vec3(lock->position().x, door ? door->middle.y : lock->position().y - 1.0f, lock->position().z) +
                     side * 1.1f;
            arrive = 0.3f;
            return true;
        }
        case TaskStep::Kind::Survive: return false;
    }
    return false;
}

bool PlayerBot::planTo(const Vec3& target, float arriveRadius) {
    // A way that could not be found is looked for again only after a while (it is costly).
    if (now_ < planRetryAt_) return false;
    std::vector<Vec3> route;
    if (!routes_.plan(senses_.feet(), target, route)) {
        planRetryAt_ = now_ + kPlanRetry;
        return false;
    }
    follower_.start(std::move(route), arriveRadius);
    routeValid_ = true;
    return true;
}

void PlayerBot::insertPadlock(int door) {
    const DoorSight& d = senses_.doors()[size_t(door)];
    std::vector<TaskStep> extra;
    if (!senses_.shown(senses_.ui().keyNotice) && senses_.present("Key")) extra.push_back({TaskStep::Kind::Collect, "Key"});
    extra.push_back({TaskStep::Kind::OpenPadlock, d.doorway->name()});
    steps_.insert(steps_.begin() + long(step_), extra.begin(), extra.end());
    routeValid_ = false;
    note(activity());
}

void PlayerBot::stepDone() {
    ++step_;
    note(activity());
    routeValid_ = false;
    atGoalFor_ = 0;
    reentering_ = false;
    follower_.stop();
}

void PlayerBot::actTask(float dt) {
    if (walkOnly_) return actWalkOnly(dt);
    if (step_ >= steps_.size()) {
        controls_.setMove(Vec2(0));
        controls_.setRun(false);
        return;
    }
    const TaskStep step = steps_[step_];

    if (settleTaskStep(step, dt)) return;
    if (!reentering_ && arm(dt)) return;

    Vec3 target;
    float arrive;
    if (!stepTarget(step, target, arrive)) {
        controls_.setMove(Vec2(0));
        return;
    }
    if (reentering_) return reenter(target, dt);
    if (!routeValid_) {
        if (!planTo(target, arrive)) {
            controls_.setMove(Vec2(0));
            return;
        }
        std::vector<Vec3> route;
        follower_.remaining(senses_.feet(), route);
        for (const auto& c : RoutePlanner::doorCrossings(route, senses_)) {
            if (!senses_.doors()[size_t(c.door)].padlocked()) continue;
            if (step.kind == TaskStep::Kind::OpenPadlock) break;
            insertPadlock(c.door);
            return;
        }
    }
    const auto state = follower_.update(senses_, controls_, dt, false);
    switch (state) {
        case PathFollower::State::Padlocked:
            if (step.kind != TaskStep::Kind::OpenPadlock) insertPadlock(follower_.blockedDoor());
            else routeValid_ = false;
            return;
        case PathFollower::State::Stuck:
        case PathFollower::State::Idle: routeValid_ = false; return;
        case PathFollower::State::Walking: return;
        case PathFollower::State::Arrived: break;
    }

    // At the step's place.
    actAtStepPlace(step, target, dt);
}

void PlayerBot::actWalkOnly(float dt) {
    if (!routeValid_ && !planTo(walkGoal_, 0.3f)) {
        controls_.setMove(Vec2(0));
        return;
    }
    const auto state = follower_.update(senses_, controls_, dt, false);
    if (state == PathFollower::State::Stuck) routeValid_ = false;
}

// Whether the step is done or needs no walk this frame (an offer to take, ten seconds to live
// through): true when this frame goes to it.
bool PlayerBot::settleTaskStep(const TaskStep& step, float dt) {
    switch (step.kind) {
        case TaskStep::Kind::Collect:
            if (!senses_.present(step.object)) {
                stepDone();
                return true;
            }
            break;
        case TaskStep::Kind::OpenPadlock:
            if (!padlockFor(step)) {
                stepDone();
                return true;
            }
            break;
        case TaskStep::Kind::UseAt: {
            const bool offered = step.object == "ActivateObj" ? senses_.activateOffered() : senses_.deactivateOffered();
            if (offered) {
                controls_.setMove(Vec2(0));
                if (controls_.click(step.object == "ActivateObj" ? kActivateButton : kDeactivateButton).empty()) {
                    stepDone();
                    return true;
                }
            }
            break;
        }
        case TaskStep::Kind::Survive: {
            // Ten seconds to live through: a bed if there is one near, else out of sight.
            if (senses_.hidden()) {
                setMode(Mode::Hidden);
                return true;
            }
            if (tryHide()) return true;
            if (!routeValid_) {
                Refuge r;
                if (findRefuge(true, r)) {
                    follower_.start(r.route, 0.2f);
                    routeValid_ = true;
                } else {
                    controls_.setMove(Vec2(0));
                    return true;
                }
            }
            const auto state = follower_.update(senses_, controls_, dt, senses_.chaseMusic());
            if (state == PathFollower::State::Arrived) controls_.setMove(Vec2(0, 0.5f));
            else if (state != PathFollower::State::Walking) routeValid_ = false;
            return true;
        }
        case TaskStep::Kind::Enter: break;
    }
    return false;
}

// A place whose button did not come up (the bot stood in it when the item came): out and in.
void PlayerBot::reenter(const Vec3& target, float dt) {
    if (!follower_.active()) {
        Vec3 away = senses_.feet() - target;
        away.y = 0;
        away = glm::length(away) > 0.1f ? glm::normalize(away) : Vec3(1, 0, 0);
        std::vector<Vec3> route;
        if (!routes_.plan(senses_.feet(), routes_.slide(senses_.feet(), target + away * 3.0f), route, false)) {
            reentering_ = false;
            return;
        }
        follower_.start(route);
    }
    if (follower_.update(senses_, controls_, dt, false) != PathFollower::State::Walking) {
        reentering_ = false;
        routeValid_ = false;
    }
}

void PlayerBot::actAtStepPlace(const TaskStep& step, const Vec3& target, float dt) {
    atGoalFor_ += dt;
    switch (step.kind) {
        case TaskStep::Kind::Collect:
        case TaskStep::Kind::Enter: {
            // Closer in, straight at it, if the plan's edge stopped short of it.
            Vec3 d(target.x - senses_.feet().x, 0, target.z - senses_.feet().z);
            if (glm::length(d) > 0.15f && atGoalFor_ < 2.0f) {
                d = glm::normalize(d);
                const Vec3 f = senses_.player().forward(), r = senses_.player().right();
                controls_.setMove(Vec2(glm::dot(d, r), glm::dot(d, f)) * 0.6f);
                turnToward(senses_, controls_, glm::degrees(std::atan2(d.x, d.z)), 0, dt);
            } else {
                controls_.setMove(Vec2(0));
            }
            if (atGoalFor_ > 3.0f) {
                atGoalFor_ = 0;
                routeValid_ = false;
            }
            break;
        }
        case TaskStep::Kind::OpenPadlock: {
            controls_.setMove(Vec2(0));
            Object* lock = padlockFor(step);
            if (!lock) break;
            const float error = lookToward(senses_, controls_, volumeCentre(*lock), dt);
            if (error < 3.0f && senses_.lockOffered()) controls_.click(kLockButton);
            if (atGoalFor_ > 4.0f) {
                atGoalFor_ = 0;
                routeValid_ = false;
            }
            break;
        }
        case TaskStep::Kind::UseAt:
            controls_.setMove(Vec2(0));
            if (atGoalFor_ > 1.0f) {
                atGoalFor_ = 0;
                reentering_ = true;
                follower_.stop();
            }
            break;
        case TaskStep::Kind::Survive: break;
    }
}

}  // namespace hm
