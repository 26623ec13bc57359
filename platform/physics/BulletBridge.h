#pragma once
// Inside the physics folder only: Bullet types and the world's bookkeeping records.
// Game code includes the component headers, never this one.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace hm {

class Collider;
class RigidBody;
struct BodyEntry;

inline btVector3 toBullet(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 fromBullet(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBullet(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat fromBullet(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform toBullet(const Vec3& p, const Quat& q) {
    return btTransform(toBullet(q), toBullet(p));
}

// A collider's Bullet shape and whatever the shape points into (triangle data for meshes).
struct ShapeHolder {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
};

// What a Bullet collision object's user index says its user pointer is.
enum class BulletOwner : int { None = 0, Collider = 1, Body = 2 };

// One registered collider: either its own Bullet object (static colliders, triggers, the mover)
// or a child shape of its body's compound.
struct ColliderEntry {
    Collider* collider = nullptr;
    size_t index = 0;  // in the world's list
    ShapeHolder shape;
    std::unique_ptr<btCollisionObject> standalone;
    BodyEntry* body = nullptr;     // the body whose compound holds this shape
    RigidBody* follows = nullptr;  // the body it moves with (members and triggers riding on one)
    bool resolved = false;         // placed in a body or given its own object
    bool trigger = false;
    int layer = -1;      // layer the Bullet filter was set up with
    size_t watch = 0;    // index of its pose watch while it has its own object
    bool moved = false;  // listed for the next trigger pass
    // A trigger's colliders inside it now (two triggers: kept by the one at the lower address).
    struct Contact {
        ColliderEntry* other;
        uint64_t stamp;  // last trigger pass that confirmed it
    };
    std::vector<Contact> contacts;
    // The triggers whose contacts hold this collider, so a moved collider is looked at only
    // against the triggers near it or around it.
    std::vector<ColliderEntry*> insideOf;
    size_t triggerIndex = 0;     // place in the world's trigger list, while a trigger
    uint64_t candidateMark = 0;  // last trigger look that listed it
};

inline void noteInside(ColliderEntry& trigger, ColliderEntry& other) { other.insideOf.push_back(&trigger); }
inline void noteOutside(ColliderEntry& trigger, ColliderEntry& other) {
    auto& list = other.insideOf;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == &trigger) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
}

// One registered rigid body: a compound of its colliders' shapes.
struct BodyEntry {
    RigidBody* body = nullptr;
    size_t index = 0;
    bool awakeListed = false;  // on the world's list of bodies looked at every step
    // Asleep and out of Bullet's simulated set (a fixed object until something comes near), so
    // the bodies lying about cost a step nothing.
    bool parked = false;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<ColliderEntry*> members;  // compound child i is members[i]
    bool shapeDirty = true;
    bool inWorld = false;
    uint64_t pose = ~0ull;  // object pose version last read or written
    int layer = -1;
    std::unique_ptr<btMotionState> motion;  // tells the world when Bullet moved the body
    // Settings as last handed to Bullet.
    bool kinematic = false;
    float mass = -1;
    bool gravity = true;
    bool freezeRotation = false;
    float drag = -1, angularDrag = -1;
};

inline const Object* ownerObjectOf(const btCollisionObject* co) {
    switch (BulletOwner(co->getUserIndex())) {
        case BulletOwner::Collider:
            return &static_cast<const ColliderEntry*>(co->getUserPointer())->collider->object();
        case BulletOwner::Body:
            return &static_cast<const BodyEntry*>(co->getUserPointer())->body->object();
        default:
            return nullptr;
    }
}

inline bool isTriggerObject(const btCollisionObject* co) {
    return (co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Which solid objects a query may meet.
struct QueryFilter {
    uint32_t layerMask = layers::kAll;
    const Object* ignore = nullptr;

    bool accepts(const btBroadphaseProxy* proxy) const {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (isTriggerObject(co)) return false;
        if ((uint32_t(proxy->m_collisionFilterGroup) & layerMask) == 0) return false;
        if (ignore) {
            const Object* o = ownerObjectOf(co);
            if (o && o->isDescendantOf(ignore)) return false;
        }
        return true;
    }
};

// The exact bounds of a shape swept between two poses. Bullet's broadphase pads every box, so
// a capsule walking a skin above the floor still meets the floor there; an exact look first
// saves the narrow phase for what the sweep can really touch.
struct SweptBounds {
    btVector3 min, max;
    bool set = false;
    void cover(const btCollisionShape& shape, const btTransform& from, const btTransform& to) {
        btVector3 a0, a1, b0, b1;
        shape.getAabb(from, a0, a1);
        shape.getAabb(to, b0, b1);
        min = a0, max = a1;
        min.setMin(b0);
        max.setMax(b1);
        set = true;
    }
    bool mayTouch(const btBroadphaseProxy* proxy) const {
        if (!set) return true;
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        btVector3 lo, hi;
        co->getCollisionShape()->getAabb(co->getWorldTransform(), lo, hi);
        return TestAabbAgainstAabb2(lo, hi, min, max);
    }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestConvexResultCallback(from, to), filter(f), direction(to - from) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(proxy) && bounds.mayTouch(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface we are already leaving does not stop the sweep.
        if (n.dot(direction) > 0) return m_closestHitFraction;
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    QueryFilter filter;
    SweptBounds bounds;
    btVector3 direction;
    int child = -1;
};

// Layer index clamped to the sixteen collision groups.
inline int clampLayer(int layer) {
    return layer >= 0 && layer < 16 ? layer : 0;
}

}  // namespace hm
