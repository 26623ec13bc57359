#include "platform/physics/CapsuleMover.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/PhysicsWorld.h"

namespace hm {

namespace {

// Normals within this of horizontal count as walls, not floors or ceilings.
constexpr float kFlat = 0.05f;
constexpr float kTiny = 1e-5f;
constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;

// Pushes needed to get the capsule out of whatever it overlaps.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const QueryFilter& f, const btCollisionObject* s) : filter(f), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(proxy) && bounds.mayTouch(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        float depth = -cp.getDistance();
        if (depth <= 1e-4f) return 0;
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Vec3 n = fromBullet(cp.m_normalWorldOnB) * (selfFirst ? 1.0f : -1.0f);
        // The deepest point of each object decides its push.
        for (auto& d : deepest)
            if (d.object == other) {
                if (depth > d.depth) d.depth = depth, d.normal = n;
                return 0;
            }
        deepest.push_back({other, depth, n});
        return 0;
    }
    struct Deepest {
        const btCollisionObject* object;
        float depth;
        Vec3 normal;
    };
    QueryFilter filter;
    SweptBounds bounds;
    const btCollisionObject* self;
    std::vector<Deepest> deepest;
};

Vec3 horizontalOf(const Vec3& v) {
    return Vec3(v.x, 0, v.z);
}

}  // namespace

struct CapsuleMover::Sweep {
    float fraction = 1;
    Vec3 point{0};
    Vec3 normal{0};
    const btCollisionObject* object = nullptr;
    int child = -1;
};

CapsuleMover::CapsuleMover() = default;
CapsuleMover::~CapsuleMover() = default;

void CapsuleMover::buildShape(ShapeHolder& out, const Vec3&) const {
    float r = std::max(0.01f, radius);
    out.shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, height - 2 * r));
}

Vec3 CapsuleMover::worldCenter() const {
    return object().position() + object().rotation() * center;
}

bool CapsuleMover::walkable(const Vec3& n) const {
    return n.y >= std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
}

bool CapsuleMover::sweep(const Vec3& from, const Vec3& to, Sweep& hit) {
    PhysicsWorld& w = *world();
    QueryFilter filter{w.collisionMask(object().layer()), &object()};
    btVector3 a = toBullet(from), b = toBullet(to);
    SweepCallback cb(a, b, filter);
    btTransform start(btQuaternion::getIdentity(), a), end(btQuaternion::getIdentity(), b);
    cb.bounds.cover(*sweepShape_, start, end);
    w.bullet().convexSweepTest(sweepShape_.get(), start, end, cb);
    if (!cb.hasHit()) return false;
    hit.fraction = cb.m_closestHitFraction;
    hit.point = fromBullet(cb.m_hitPointWorld);
    hit.normal = glm::normalize(fromBullet(cb.m_hitNormalWorld));
    hit.object = cb.m_hitCollisionObject;
    hit.child = cb.child;
    return true;
}

bool CapsuleMover::cast(const Vec3& from, const Vec3& dir, float length, Sweep& hit, float& travel) {
    // Reaching a skin further than asked keeps the gap even when the motion alone would not
    // have touched anything.
    float reach = length + skinWidth;
    if (!sweep(from, from + dir * reach, hit)) {
        travel = length;
        return false;
    }
    travel = std::clamp(hit.fraction * reach - skinWidth, 0.0f, length);
    return true;
}

Vec3 CapsuleMover::recoverFromPenetration(Vec3 position) {
    PhysicsWorld& w = *world();
    auto* self = const_cast<btCollisionObject*>(w.bulletObjectOf(*this));
    if (!self) return position;
    QueryFilter filter{w.collisionMask(object().layer()), &object()};
    for (int i = 0; i < kRecoverIterations; ++i) {
        self->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBullet(position)));
        PenetrationCallback cb(filter, self);
        cb.bounds.cover(*self->getCollisionShape(), self->getWorldTransform(), self->getWorldTransform());
        w.bullet().contactTest(self, cb);
        if (cb.deepest.empty()) break;
        Vec3 push(0);
        for (auto& d : cb.deepest) push += d.normal * (d.depth + 0.001f);
        position += push;
    }
    return position;
}

bool CapsuleMover::standsOnStepEdge(const Sweep& hit, const Vec3& position) const {
    // Just past the contact, away from the capsule's axis: flat ground there means the capsule
    // rests on the edge of a step, not on a steep slope.
    Vec3 out = horizontalOf(hit.point - position);
    float length = glm::length(out);
    if (length < 1e-4f) return false;
    Vec3 probe = hit.point + out / length * 0.02f + kUp * 0.05f;
    auto ground = world()->raycast(probe, -kUp, 0.1f, world()->collisionMask(object().layer()), &object());
    return ground && walkable(ground->normal);
}

bool CapsuleMover::tallAt(const Sweep& wall, const Vec3& position) const {
    // Whatever stopped the capsule, looked at just over step height: a wall is still there,
    // a stair is not. Saves trying to step up every wall the mover slides along.
    Vec3 in = -horizontalOf(wall.normal);
    float length = glm::length(in);
    if (length < 1e-4f) return false;
    in /= length;
    float feet = position.y - std::max(height, 2 * radius) * 0.5f;
    Vec3 probe = wall.point - in * 0.05f;
    probe.y = feet + stepOffset + 0.02f;
    return world()->raycast(probe, in, 0.1f, world()->collisionMask(object().layer()), &object()).has_value();
}

void CapsuleMover::note(const Sweep& hit, const Vec3& direction, float travelled) {
    MoverContact c;
    c.collider = world()->colliderOf(hit.object, hit.child, &c.body);
    if (!c.collider) return;
    c.object = &c.collider->object();
    c.point = hit.point;
    c.normal = hit.normal;
    c.moveDirection = direction;
    c.moveLength = travelled;
    contacts_.push_back(c);
}

Vec3 CapsuleMover::slide(Vec3 p, const Vec3& motion, unsigned& flags, Sweep* wall) {
    Vec3 remaining = motion;
    Vec3 previousPlane(0);
    for (int i = 0; i < kSlideIterations; ++i) {
        float length = glm::length(remaining);
        if (length < kTiny) break;
        Vec3 dir = remaining / length;
        Sweep hit;
        float travel;
        bool met = cast(p, dir, length, hit, travel);
        p += dir * travel;
        if (!met) break;
        note(hit, dir, travel);
        Vec3 n = hit.normal;
        Vec3 plane = n;
        if (n.y < -kFlat) {
            flags |= CollisionFlags::Above;
        } else if (walkable(n)) {
            flags |= CollisionFlags::Below;
        } else {
            if (wall && !(flags & CollisionFlags::Sides)) *wall = hit;
            flags |= CollisionFlags::Sides;
        }
        // Walls, steep slopes and ceilings are slid along sideways, never climbed.
        if (!walkable(n)) {
            plane = horizontalOf(n);
            float l = glm::length(plane);
            if (l < 1e-4f) break;
            plane /= l;
        }
        remaining = dir * (length - travel);
        remaining -= plane * glm::dot(remaining, plane);
        // In a corner the second wall would push back into the first: follow their crease.
        if (i > 0 && glm::dot(remaining, previousPlane) < 0) {
            Vec3 crease = glm::cross(previousPlane, plane);
            float l = glm::length(crease);
            remaining = l > 1e-4f ? crease / l * glm::dot(remaining, crease / l) : Vec3(0);
        }
        if (glm::dot(remaining, motion) <= 0) break;  // never walk back
        previousPlane = plane;
    }
    return p;
}

unsigned CapsuleMover::move(const Vec3& displacement) {
    Object& o = object();
    PhysicsWorld* w = world();
    float dt = engine().clock().deltaTime();
    if (!w || !inWorld()) {
        o.setPosition(o.position() + displacement);
        velocity_ = dt > 0 ? displacement / dt : Vec3(0);
        flags_ = 0;
        grounded_ = false;
        return 0;
    }
    w->syncIfStale();
    if (!w->bulletObjectOf(*this)) w->syncTransforms();
    if (!sweepShape_ || shapeRadius_ != radius || shapeHeight_ != height) {
        float r = std::max(0.01f, radius);
        sweepShape_ = std::make_unique<btCapsuleShape>(r, std::max(0.0f, height - 2 * r));
        shapeRadius_ = radius, shapeHeight_ = height;
    }
    contacts_.clear();
    const Vec3 start = worldCenter();
    const Vec3 from = recoverFromPenetration(start);
    const float vertical = displacement.y;
    const Vec3 across = horizontalOf(displacement);
    const bool walking = glm::length(across) > kTiny;

    struct Attempt {
        Vec3 end{0};
        unsigned flags = 0;
        bool blocked = false;  // a wall stopped the motion across
        bool steepClimb = false;
        Sweep wall;  // the first one
    };
    auto run = [&](float stepHeight) {
        Attempt a;
        Vec3 p = from;
        // Up: the rising part of the move plus the step height.
        float rise = std::max(0.0f, vertical);
        float up = rise + stepHeight;
        float raised = 0;
        if (up > 0) {
            Sweep hit;
            float travel;
            if (cast(p, kUp, up, hit, travel)) {
                note(hit, kUp, travel);
                if (rise > 0 && travel < rise - kTiny) a.flags |= CollisionFlags::Above;
            }
            p.y += travel;
            raised = std::max(0.0f, travel - rise);
        }
        // Across.
        unsigned acrossFlags = 0;
        p = slide(p, across, acrossFlags, &a.wall);
        a.blocked = (acrossFlags & CollisionFlags::Sides) != 0;
        a.flags |= acrossFlags;
        // Down: back over the step, the falling part, and while grounded a snap onto stairs below.
        float fall = std::max(0.0f, -vertical);
        float snap = grounded_ && vertical <= 0 ? stepOffset : 0;
        float down = raised + fall + snap;
        if (down > 0) {
            Sweep hit;
            float travel;
            if (cast(p, -kUp, down, hit, travel)) {
                p.y -= travel;
                note(hit, -kUp, travel);
                if (hit.normal.y > kFlat) {
                    a.flags |= CollisionFlags::Below;
                    // Stepping up is for stairs and ledges, not for climbing steep slopes.
                    if (stepHeight > 0 && !walkable(hit.normal) && p.y > from.y + 1e-4f &&
                        !standsOnStepEdge(hit, p))
                        a.steepClimb = true;
                } else {
                    a.flags |= CollisionFlags::Sides;
                }
            } else {
                p.y -= raised + fall;
            }
        }
        a.end = p;
        return a;
    };

    Attempt chosen = run(0);
    const Vec3 dir = walking ? glm::normalize(across) : Vec3(0);
    const float plainGain = glm::dot(chosen.end - from, dir);
    // Resting on the nose of the next step, the capsule lies within its skin of that edge, so
    // every sweep across starts touching it and gets nowhere, though nothing counts as a wall:
    // stepping up is what gets over it.
    const bool stalled = walking && plainGain < 0.25f * glm::length(across);
    if (walking && grounded_ && stepOffset > 0 && (chosen.blocked || stalled) && !tallAt(chosen.wall, from)) {
        size_t kept = contacts_.size();
        Attempt stepped = run(stepOffset);
        float steppedGain = glm::dot(stepped.end - from, dir);
        if (!stepped.steepClimb && steppedGain > plainGain + 1e-4f)
            chosen = stepped;
        else
            contacts_.resize(kept);
    }

    Vec3 delta = chosen.end - start;
    o.setPosition(o.position() + delta);
    w->colliderMoved(*this);
    velocity_ = dt > 0 ? delta / dt : Vec3(0);
    flags_ = chosen.flags;
    grounded_ = (chosen.flags & CollisionFlags::Below) != 0;

    // One call per collider touched, in the order they were met.
    std::vector<MoverContact> touched;
    for (const MoverContact& c : contacts_)
        if (std::none_of(touched.begin(), touched.end(), [&](auto& t) { return t.collider == c.collider; }))
            touched.push_back(c);
    contacts_.clear();
    for (const MoverContact& c : touched) {
        const auto& list = o.components();
        for (size_t i = 0; i < list.size(); ++i) {
            Component* comp = list[i].get();
            if (!comp->removed() && comp->isActiveAndEnabled()) comp->onMoverContact(c);
        }
    }
    return flags_;
}

}  // namespace hm
