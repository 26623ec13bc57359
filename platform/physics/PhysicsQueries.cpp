/*
 * Answers ray casts and sphere sweeps, and turns the Bullet object that was hit back into a
 * collider, its object and its body. Both kinds of cast first bring stale poses up to date, cut
 * overlong distances and work in fractions of the cut segment, scaled back to a distance at the
 * end. Rays walk the broadphase directly and solve boxes in closed form, handing other shapes to
 * Bullet one object at a time; sphere sweeps go through Bullet's own sweep test.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldParts.h"
#include "platform/physics/RigidBody.h"

namespace hm {

namespace {

// Rays longer than this are cut: Bullet's broadphase dislikes infinite segments.
constexpr float kLongestQuery = 10000.0f;

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet puts the child's index in m_triangleIndex. Each reported hit is
        // at least as near as the one before, so the last index written belongs to the closest
        // hit.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    QueryFilter filter;
    int child = -1;
};

// Where a segment (as fractions from..to, below `limit`) first enters a box seen from outside.
bool segmentEntersBox(const btVector3& half, const btTransform& pose, const btVector3& from,
                      const btVector3& to, btScalar limit, btScalar& fraction, btVector3& normal) {
    // In the box's own space this is a test against three axis-aligned slabs. The transform is
    // rigid, so fractions found here hold for the world segment too.
    btTransform inverse = pose.inverse();
    btVector3 a = inverse(from), d = inverse(to) - a;
    // Starting at limit makes a box entered farther away fail the enter > leave test, so the
    // caller's best hit so far rules it out.
    btScalar enter = 0, leave = limit;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, where the division below would blow up: the segment is
        // outside them for its whole length or not limited by them at all.
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        // With half 1, a -3 and d 10, the slab is entered through the minus face at 0.2 and left
        // at 0.4. With a 3 and d -10 the two come out as 0.4 and 0.2, so they are swapped and the
        // side becomes +1.
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        btScalar s = -1;  // entering through the face on the minus side
        if (t0 > t1) std::swap(t0, t1), s = 1;
        if (t0 > enter) enter = t0, axis = i, side = s;
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0) return false;  // starts inside
    btVector3 local(0, 0, 0);
    local[axis] = side;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

// The broadphase walk of a ray: boxes, most of the house, are tested exactly here and
// everything else by Bullet.
struct FastRayCallback : btBroadphaseRayCallback {
    FastRayCallback(const btVector3& f, const btVector3& t, const QueryFilter& q)
        : from(f), to(t), filter(q) {
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a huge inverse instead of a division by zero. The tree walk
            // reads these inverses and signs, so they must be set before rayTest.
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (!filter.accepts(proxy)) return true;
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = co->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btScalar f;
            btVector3 n;
            auto* box = static_cast<const btBoxShape*>(shape);
            if (segmentEntersBox(box->getHalfExtentsWithMargin(), co->getWorldTransform(), from, to, best, f,
                                 n))
                best = f, object = co, normal = n, child = -1;
            return true;
        }
        RayCallback cb(from, to, filter);
        // Starting from the best fraction lets Bullet drop anything farther on this object.
        cb.m_closestHitFraction = best;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), co, shape,
                                        co->getWorldTransform(), cb);
        if (cb.hasHit() && cb.m_closestHitFraction < best)
            best = cb.m_closestHitFraction, object = co, normal = cb.m_hitNormalWorld, child = cb.child;
        return true;
    }
    btVector3 from, to;
    QueryFilter filter;
    btScalar best = 1;
    const btCollisionObject* object = nullptr;
    btVector3 normal{0, 0, 0};
    int child = -1;
};

}  // namespace

// Lookups for queries.

Collider* PhysicsWorld::colliderOf(const btCollisionObject* co, int child, RigidBody** body) const {
    if (body) *body = nullptr;
    switch (BulletOwner(co->getUserIndex())) {
        case BulletOwner::Collider: {
            auto* e = static_cast<const ColliderEntry*>(co->getUserPointer());
            if (body) *body = e->follows;
            return e->collider;
        }
        case BulletOwner::Body: {
            auto* b = static_cast<const BodyEntry*>(co->getUserPointer());
            if (body) *body = b->body;
            if (b->members.empty()) return nullptr;
            // Relies on members being in the same order as the compound's children. An index that
            // is negative or out of range falls back to the first member.
            size_t i = child >= 0 && size_t(child) < b->members.size() ? size_t(child) : 0;
            return b->members[i]->collider;
        }
        default:
            return nullptr;
    }
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, const Object* ignore) {
    float length = glm::length(direction);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(length > 1e-6f) || !(maxDistance > 0)) return std::nullopt;
    syncIfStale();
    Vec3 dir = direction / length;
    maxDistance = std::min(maxDistance, kLongestQuery);
    btVector3 from = toBullet(origin), to = toBullet(origin + dir * maxDistance);
    FastRayCallback cb(from, to, QueryFilter{layerMask, ignore});
    // The broadphase walk does not shorten as hits come in, so the ray is walked in lengthening
    // pieces: most rays in a house end within the first few metres. Candidates are tested along
    // the whole ray, so a hit within the pieces walked so far is the nearest.
    float start = 0;
    // For a maxDistance of 30 the pieces end at 2, 6, 18 and 30.
    for (float end = std::min(2.0f, maxDistance);; end = std::min(end * 3, maxDistance)) {
        // Counted from the start of the piece, not of the ray: the piece from 2 to 6 gets 4.
        cb.m_lambda_max = end - start;
        parts_->broadphase.rayTest(toBullet(origin + dir * start), toBullet(origin + dir * end), cb);
        // A hit beyond the current piece is not final. With maxDistance 30, a best of 0.3 lies at
        // 9; found in the piece ending at 6, it must wait for the one ending at 18, which may hold
        // something nearer.
        if ((cb.object && cb.best * maxDistance <= end) || end >= maxDistance) break;
        start = end;
    }
    if (!cb.object) return std::nullopt;
    RaycastHit hit;
    hit.distance = cb.best * maxDistance;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(fromBullet(cb.normal));
    // Callers get a normal that faces back along the ray, even when a surface is struck from
    // behind.
    if (glm::dot(hit.normal, dir) > 0) hit.normal = -hit.normal;
    hit.collider = colliderOf(cb.object, cb.child, &hit.body);
    hit.object = hit.collider ? &hit.collider->object() : nullptr;
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                   float maxDistance, uint32_t layerMask,
                                                   const Object* ignore) {
    float length = glm::length(direction);
    if (!(length > 1e-6f) || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
    syncIfStale();
    Vec3 dir = direction / length;
    maxDistance = std::min(maxDistance, kLongestQuery);
    btSphereShape sphere(radius);
    btVector3 from = toBullet(origin), to = toBullet(origin + dir * maxDistance);
    SweepCallback cb(from, to, QueryFilter{layerMask, ignore});
    btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
    cb.bounds.cover(sphere, start, end);
    parts_->world.convexSweepTest(&sphere, start, end, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.point = fromBullet(cb.m_hitPointWorld);
    hit.normal = glm::normalize(fromBullet(cb.m_hitNormalWorld));
    // This is how far the sphere's centre travels, while hit.point lies on the surface touched. A
    // sphere of radius 0.5 starting 5 above a floor gives about 4.5, with the point on the floor.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = colliderOf(cb.m_hitCollisionObject, cb.child, &hit.body);
    hit.object = hit.collider ? &hit.collider->object() : nullptr;
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::sphereCastDown(const Vec3& origin, float radius, float maxDistance,
                                                       uint32_t layerMask, const Object* ignore) {
    return sphereCast(origin, radius, -kUp, maxDistance, layerMask, ignore);
}

}  // namespace hm
