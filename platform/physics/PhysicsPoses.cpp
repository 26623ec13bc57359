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

// Bodies a moved static collider may have to wake: asleep, and on a layer it collides with.
struct WakeCallback : btBroadphaseAabbCallback {
    const btBroadphaseProxy* mover = nullptr;
    std::vector<BodyEntry*> near;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (BulletOwner(co->getUserIndex()) == BulletOwner::Body) {
            auto* b = static_cast<BodyEntry*>(co->getUserPointer());
            const bool collides = (proxy->m_collisionFilterGroup & mover->m_collisionFilterMask) != 0 &&
                                  (mover->m_collisionFilterGroup & proxy->m_collisionFilterMask) != 0;
            if (collides && (b->parked || (!co->isStaticOrKinematicObject() && !co->isActive())))
                near.push_back(b);
            return true;
        }
        if (auto* rb = btRigidBody::upcast(co))
            if (!rb->isStaticOrKinematicObject() && !rb->isActive()) rb->activate();
        return true;
    }
};

// Whether `shape` at `pose`, grown by `reach`, may meet the world-aligned box [lo, hi]. Exact for
// spheres and upright capsules (an enemy, the player), and for a box as far as its own axes and
// the world's tell; any other shape meets what its bounds meet.
bool mayMeet(const btCollisionShape& shape, const btTransform& pose, btScalar reach, const btVector3& lo,
             const btVector3& hi) {
    const btVector3 boxCentre = (lo + hi) * btScalar(0.5), boxHalf = (hi - lo) * btScalar(0.5);
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
        case CAPSULE_SHAPE_PROXYTYPE: {
            btScalar radius = 0, halfLength = 0;
            int axis = 1;
            if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
                radius = static_cast<const btSphereShape&>(shape).getRadius();
            } else {
                auto& capsule = static_cast<const btCapsuleShape&>(shape);
                radius = capsule.getRadius();
                halfLength = capsule.getHalfHeight();
                axis = capsule.getUpAxis();
            }
            // The core segment's bounds against the box: exact while the segment is upright.
            const btVector3 half = pose.getBasis().getColumn(axis).absolute() * halfLength;
            btScalar gap2 = 0;
            for (int i = 0; i < 3; ++i) {
                const btScalar gap = std::fabs(pose.getOrigin()[i] - boxCentre[i]) - half[i] - boxHalf[i];
                if (gap > 0) gap2 += gap * gap;
            }
            return gap2 <= (radius + reach) * (radius + reach);
        }
        case BOX_SHAPE_PROXYTYPE: {
            // The world box seen along the collider's own axes.
            const btVector3 extent = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const btMatrix3x3 toLocal = pose.getBasis().transpose();
            const btVector3 centre = toLocal * (boxCentre - pose.getOrigin());
            const btMatrix3x3 spread = toLocal.absolute();
            for (int i = 0; i < 3; ++i)
                if (std::fabs(centre[i]) > extent[i] + reach + spread[i].dot(boxHalf)) return false;
            return true;
        }
        default:
            return true;
    }
}

// Parked bodies within reach of an awake one: they go back into the simulation, still asleep, so
// Bullet wakes them as it would have if they touch.
struct NearCallback : btBroadphaseAabbCallback {
    std::vector<BodyEntry*>* found;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (BulletOwner(co->getUserIndex()) == BulletOwner::Body) {
            auto* b = static_cast<BodyEntry*>(co->getUserPointer());
            if (b->parked) found->push_back(b);
        }
        return true;
    }
};

}  // namespace

// Poses.

void PhysicsWorld::syncColliderPoses() {
    auto& w = parts_->world;
    engine_.takeMovedObjects(movedObjects_);
    if (movedObjects_.empty()) return;
    // The watches under what moved, then looked at in the order of the watch list, as a pass
    // over every watch would.
    ++posePass_;
    movedWatches_.clear();
    for (Object* moved : movedObjects_) {
        walk_.clear();
        walk_.push_back(moved);
        while (!walk_.empty()) {
            Object* o = walk_.back();
            walk_.pop_back();
            for (size_t i = 0; i < o->childCount(); ++i) walk_.push_back(o->child(i));
            if (!o->mirrored()) continue;
            for (auto& comp : o->components()) {
                if (auto* c = dynamic_cast<Collider*>(comp.get())) {
                    ColliderEntry* e = c->entry_;
                    if (!e || !e->standalone || c->world_ != this) continue;
                    PoseWatch& watch = watches_[e->watch];
                    if (watch.seen == posePass_) continue;
                    watch.seen = posePass_;
                    movedWatches_.push_back(e->watch);
                } else if (auto* rb = dynamic_cast<RigidBody*>(comp.get())) {
                    if (rb->entry_ && rb->world_ == this) listAwake(*rb->entry_);
                }
            }
        }
    }
    std::sort(movedWatches_.begin(), movedWatches_.end());
    for (size_t index : movedWatches_) {
        PoseWatch& watch = watches_[index];
        const Object& o = *watch.object;
        ColliderEntry& e = *watch.entry;
        int layer = clampLayer(o.layer());
        if (layer != e.layer) {
            w.removeCollisionObject(e.standalone.get());
            e.layer = layer;
            w.addCollisionObject(e.standalone.get(), 1 << layer, e.trigger ? 0 : filterMask(layer));
            e.standalone->forceActivationState(ISLAND_SLEEPING);
            markMoved(e);
        }
        uint64_t v = o.poseVersion();
        if (v == watch.pose) continue;
        watch.pose = v;
        markMoved(e);
        const btTransform before = e.standalone->getWorldTransform();
        e.standalone->setWorldTransform(colliderPose(*e.collider));
        w.updateSingleAabb(e.standalone.get());
        if (!e.trigger) wakeAround(*e.standalone, before);
    }
}

void PhysicsWorld::colliderMoved(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e || !e->standalone) return;
    watches_[e->watch].pose = c.object().poseVersion();
    markMoved(*e);
    const btTransform before = e->standalone->getWorldTransform();
    e->standalone->setWorldTransform(colliderPose(c));
    parts_->world.updateSingleAabb(e->standalone.get());
    if (!e->trigger) wakeAround(*e->standalone, before);
}

const btCollisionObject* PhysicsWorld::bulletObjectOf(const Collider& c) const {
    return c.entry_ ? c.entry_->standalone.get() : nullptr;
}

void PhysicsWorld::listAwake(BodyEntry& b) {
    if (b.parked) unpark(b);
    if (b.awakeListed) return;
    b.awakeListed = true;
    awake_.push_back(&b);
}

void PhysicsWorld::pruneAwake() {
    awake_.erase(std::remove_if(awake_.begin(), awake_.end(),
                                [this](BodyEntry* b) {
                                    bool keep = b->rigid && b->inWorld && (b->kinematic || b->rigid->isActive());
                                    if (keep) return false;
                                    b->awakeListed = false;
                                    if (b->rigid && b->inWorld) park(*b);
                                    return true;
                                }),
                 awake_.end());
}

void PhysicsWorld::park(BodyEntry& b) {
    btRigidBody& r = *b.rigid;
    auto& w = parts_->world;
    w.removeRigidBody(&r);
    r.setMassProps(0, btVector3(0, 0, 0));
    r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    w.addCollisionObject(&r, 1 << b.layer, filterMask(b.layer));
    r.forceActivationState(ISLAND_SLEEPING);
    b.parked = true;
}

// Back as the simulated body it was, still asleep; the settings pass takes any change from here.
void PhysicsWorld::unpark(BodyEntry& b) {
    btRigidBody& r = *b.rigid;
    auto& w = parts_->world;
    b.parked = false;
    w.removeCollisionObject(&r);
    r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    setBulletMass(b, b.mass);
    w.addRigidBody(&r, 1 << b.layer, filterMask(b.layer));
    r.setGravity(b.gravity ? toBullet(gravity_) : btVector3(0, 0, 0));
    r.setInterpolationWorldTransform(r.getWorldTransform());
    r.forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::unparkNearAwake(float dt) {
    size_t n = awake_.size();  // those unparked here are asleep: nothing near them needs a look
    for (size_t i = 0; i < n; ++i) {
        BodyEntry* b = awake_[i];
        if (!b->rigid || !b->inWorld || !b->rigid->isActive()) continue;
        const btBroadphaseProxy* h = b->rigid->getBroadphaseHandle();
        if (!h) continue;
        // As far as it may go this step, and Bullet's contact margin.
        btVector3 reach = b->rigid->getLinearVelocity().absolute() * (2 * dt) + btVector3(0.1f, 0.1f, 0.1f);
        nearParked_.clear();
        NearCallback cb;
        cb.found = &nearParked_;
        parts_->broadphase.aabbTest(h->m_aabbMin - reach, h->m_aabbMax + reach, cb);
        for (BodyEntry* p : nearParked_) listAwake(*p);
    }
}

void PhysicsWorld::syncBodyPoses() {
    // In the order of the body list, as a pass over every body would.
    std::sort(awake_.begin(), awake_.end(), [](BodyEntry* a, BodyEntry* b) { return a->index < b->index; });
    for (BodyEntry* bp : awake_) {
        BodyEntry& b = *bp;
        if (!b.rigid) continue;
        applySettings(b);
        const Object& o = b.body->object();
        uint64_t v = o.poseVersion();
        if (v == b.pose) continue;
        b.pose = v;
        // Moved by game code (or following its parent): the body jumps there.
        btTransform t = toBullet(o.position(), o.rotation());
        b.rigid->setWorldTransform(t);
        if (!b.kinematic) {
            b.rigid->setInterpolationWorldTransform(t);
            b.rigid->activate(true);
        }
        parts_->world.updateSingleAabb(b.rigid.get());
        for (ColliderEntry* m : b.members) markMoved(*m);
    }
}

void PhysicsWorld::writeBackBodies() {
    std::sort(awake_.begin(), awake_.end(), [](BodyEntry* a, BodyEntry* b) { return a->index < b->index; });
    for (BodyEntry* bp : awake_) {
        BodyEntry& b = *bp;
        if (!b.rigid || b.kinematic || !b.rigid->isActive()) continue;
        Object& o = b.body->object();
        const btTransform& t = b.rigid->getWorldTransform();
        o.setPosition(fromBullet(t.getOrigin()));
        o.setRotation(fromBullet(t.getRotation()));
        b.pose = o.poseVersion();
        for (ColliderEntry* m : b.members) markMoved(*m);
    }
}

// What a static collider that moved from `before` to where it is now touches, or passes on its
// way, wakes; bodies merely near (the items on a table beside an enemy's path, or beside a door)
// stay asleep, as they would have beside a collider at rest.
void PhysicsWorld::wakeAround(const btCollisionObject& object, const btTransform& before) {
    const btBroadphaseProxy* h = object.getBroadphaseHandle();
    if (!h) return;
    const btCollisionShape& shape = *object.getCollisionShape();
    const btTransform& now = object.getWorldTransform();
    // Half the way its farthest point went: every point it swept lies that close to one end.
    btVector3 centre;
    btScalar radius;
    shape.getBoundingSphere(centre, radius);
    const btScalar turned = before.getRotation().angleShortestPath(now.getRotation());
    const btScalar reach =
        ((now.getOrigin() - before.getOrigin()).length() + turned * (centre.length() + radius)) * btScalar(0.5);
    btVector3 lo, hi;
    shape.getAabb(before, lo, hi);
    const btVector3 slack(gContactBreakingThreshold + reach, gContactBreakingThreshold + reach,
                          gContactBreakingThreshold + reach);
    lo.setMin(h->m_aabbMin - slack);
    hi.setMax(h->m_aabbMax + slack);
    WakeCallback wake;
    wake.mover = h;
    parts_->broadphase.aabbTest(lo, hi, wake);
    for (BodyEntry* b : wake.near) {
        // The body's bounds carry Bullet's contact margin already.
        const btBroadphaseProxy* p = b->rigid->getBroadphaseHandle();
        if (!p || (!mayMeet(shape, now, reach, p->m_aabbMin, p->m_aabbMax) &&
                   !mayMeet(shape, before, reach, p->m_aabbMin, p->m_aabbMax)))
            continue;
        listAwake(*b);
        if (!b->kinematic) b->rigid->activate();
    }
}

void PhysicsWorld::refilterAll() {
    auto& w = parts_->world;
    for (auto& e : colliders_) {
        if (!e->standalone || e->trigger) continue;
        w.removeCollisionObject(e->standalone.get());
        w.addCollisionObject(e->standalone.get(), 1 << e->layer, filterMask(e->layer));
        e->standalone->forceActivationState(ISLAND_SLEEPING);
    }
    for (auto& b : bodies_)
        if (b->rigid) listAwake(*b), b->layer = -1;  // re-added with the new mask at the next settings pass
    for (auto& e : colliders_) markMoved(*e);  // trigger contacts depend on the table too
}

void PhysicsWorld::markSynced() {
    syncedFrame_ = engine_.clock().frameCount();
    syncedSteps_ = stepsDone_;
}

void PhysicsWorld::syncTransforms() {
    flushStructure();
    syncColliderPoses();
    syncBodyPoses();
    markSynced();
}

void PhysicsWorld::syncIfStale() {
    flushStructure();
    if (syncedFrame_ == engine_.clock().frameCount() && syncedSteps_ == stepsDone_) return;
    syncTransforms();
}

// Stepping.

void PhysicsWorld::physicsStep(float dt) {
    syncTransforms();
    // With every body asleep (or none at all) Bullet has nothing to do.
    bool awake = false;
    for (BodyEntry* b : awake_)
        if (b->inWorld && b->rigid->isActive()) {
            awake = true;
            break;
        }
    if (awake) {
        unparkNearAwake(dt);
        parts_->world.stepSimulation(dt, 0);
        writeBackBodies();
        syncColliderPoses();  // triggers and static colliders riding on bodies
        if (optimizeAfterSteps_ > 0 && --optimizeAfterSteps_ == 0) parts_->broadphase.optimize();
    }
    pruneAwake();
    runTriggers();
}

void PhysicsWorld::markMoved(ColliderEntry& e) {
    if (e.moved) return;
    e.moved = true;
    moved_.push_back(&e);
}

}  // namespace hm
