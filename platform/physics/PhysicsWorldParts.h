#pragma once
// Inside the physics folder only: the Bullet world a PhysicsWorld drives, shared by its files.
#include "platform/physics/BulletBridge.h"
#include "platform/physics/PhysicsWorld.h"

namespace hm {

// Bullet only needs the pairs a free body is part of; triggers and movers have passes of their own.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (isTriggerObject(a) || isTriggerObject(b)) return false;
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
};

inline btTransform colliderPose(const Collider& c) {
    const Object& o = c.object();
    return toBullet(o.transformPoint(c.center), o.rotation());
}

// Tells the world which bodies Bullet moved in a step: those it woke by contact among them.
struct BodyMotion : btMotionState {
    BodyMotion(PhysicsWorld& w, BodyEntry& b) : world(w), entry(b) {}
    void getWorldTransform(btTransform& out) const override { out = entry.rigid->getWorldTransform(); }
    void setWorldTransform(const btTransform&) override { world.listAwake(entry); }
    PhysicsWorld& world;
    BodyEntry& entry;
};

// Bullet's default pools hold 4096 contact manifolds and pair algorithms (4.4 MB, every page written
// up front); a house keeps a few dozen pairs. Past the pools Bullet takes memory from the heap.
inline btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    return info;
}

// Bullet looks for a body to remove along its whole list of simulated bodies; a house strewn
// with tens of thousands of items then took seconds to clear. This world keeps each body's place
// in that list (in its second user index) and removes it the same way, swapped with the last.
struct HouseWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        notePlace(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        notePlace(body);
    }
    void removeRigidBody(btRigidBody* body) override {
        int i = body->getUserIndex2();
        auto& list = m_nonStaticRigidBodies;
        if (i >= 0 && i < list.size() && list[i] == body) {
            btRigidBody* last = list[list.size() - 1];
            list[i] = last;
            last->setUserIndex2(i);
            list.pop_back();
        } else {
            list.remove(body);
        }
        body->setUserIndex2(-1);
        btCollisionWorld::removeCollisionObject(body);
    }
    void notePlace(btRigidBody* body) {
        auto& list = m_nonStaticRigidBodies;
        body->setUserIndex2(list.size() > 0 && list[list.size() - 1] == body ? list.size() - 1 : -1);
    }
};

struct PhysicsParts {
    btDefaultCollisionConfiguration configuration{poolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    HouseWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;
    std::vector<btCollisionObject*> candidates;  // reused by the trigger pass
};

inline void setBulletMass(BodyEntry& b, float mass) {
    btVector3 inertia(0, 0, 0);
    // One centred child: its own inertia is exact; otherwise the compound's box estimate.
    if (b.compound->getNumChildShapes() == 1 && b.compound->getChildTransform(0) == btTransform::getIdentity())
        b.compound->getChildShape(0)->calculateLocalInertia(mass, inertia);
    else if (b.compound->getNumChildShapes() > 0)
        b.compound->calculateLocalInertia(mass, inertia);
    b.rigid->setMassProps(mass, inertia);
    b.rigid->updateInertiaTensor();
}

}  // namespace hm
