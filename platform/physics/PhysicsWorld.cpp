#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace hm {

namespace {

PhysicsWorld* g_world = nullptr;

// Rays longer than this are cut: Bullet's broadphase dislikes infinite segments.
constexpr float kLongestQuery = 10000.0f;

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

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    QueryFilter filter;
    int child = -1;
};

// Where a segment (as fractions from..to, below `limit`) first enters a box seen from outside.
bool segmentEntersBox(const btVector3& half, const btTransform& pose, const btVector3& from,
                      const btVector3& to, btScalar limit, btScalar& fraction, btVector3& normal) {
    btTransform inverse = pose.inverse();
    btVector3 a = inverse(from), d = inverse(to) - a;
    btScalar enter = 0, leave = limit;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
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

// Exact overlap between a trigger and one object (one child of it, for a compound).
struct TouchCallback : btCollisionWorld::ContactResultCallback {
    TouchCallback(const btCollisionObject* o, int c) : other(o), child(c) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() >= 0) return 0;
        int index = w1->getCollisionObject() == other ? index1 : index0;
        if (child < 0 || index == child) touching = true;
        return 0;
    }
    const btCollisionObject* other;
    int child;
    bool touching = false;
};

// The triggers among what a box meets, each once.
struct TriggerCallback : btBroadphaseAabbCallback {
    std::vector<ColliderEntry*>* found;
    uint64_t mark;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (BulletOwner(co->getUserIndex()) != BulletOwner::Collider) return true;
        auto* e = static_cast<ColliderEntry*>(co->getUserPointer());
        if (!e->trigger || e->candidateMark == mark) return true;
        e->candidateMark = mark;
        found->push_back(e);
        return true;
    }
};

struct CollectCallback : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct WakeCallback : btBroadphaseAabbCallback {
    std::vector<BodyEntry*> woken;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (BulletOwner(co->getUserIndex()) == BulletOwner::Body) {
            auto* b = static_cast<BodyEntry*>(co->getUserPointer());
            if (b->parked || (!co->isStaticOrKinematicObject() && !co->isActive())) woken.push_back(b);
            return true;
        }
        if (auto* rb = btRigidBody::upcast(co))
            if (!rb->isStaticOrKinematicObject() && !rb->isActive()) rb->activate();
        return true;
    }
};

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

btTransform colliderPose(const Collider& c) {
    const Object& o = c.object();
    return toBullet(o.transformPoint(c.center), o.rotation());
}

}  // namespace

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
btDefaultCollisionConstructionInfo poolSizes() {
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

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), parts_(std::make_unique<PhysicsParts>()) {
    if (g_world) logLine("A second physics world replaces the first for new colliders.");
    g_world = this;
    masks_.fill(0xFFFF);
    auto& w = parts_->world;
    w.setGravity(toBullet(gravity_));
    // Static colliders are updated by us when they move, not every step by Bullet.
    w.setForceUpdateAllAabbs(false);
    w.getPairCache()->setOverlapFilterCallback(&parts_->filter);
    engine.addSubsystem(this);
    // Colliders already live in the scene join now.
    if (Scene* s = engine.scene()) {
        for (RigidBody* b : s->findComponents<RigidBody>())
            if (b->isActiveAndEnabled()) addBody(*b);
        for (Collider* c : s->findComponents<Collider>())
            if (c->isActiveAndEnabled()) addCollider(*c);
    }
}

PhysicsWorld::~PhysicsWorld() {
    if (Engine::exists() && &Engine::current() == &engine_) engine_.removeSubsystem(this);
    if (g_world == this) g_world = nullptr;
    for (Collider* c : known_) c->world_ = nullptr, c->entry_ = nullptr, c->known_ = false;
    for (RigidBody* b : knownBodies_) b->world_ = nullptr, b->entry_ = nullptr, b->known_ = false;
    auto& w = parts_->world;
    for (auto& e : colliders_)
        if (e->standalone) w.removeCollisionObject(e->standalone.get());
    for (auto& b : bodies_)
        if (b->inWorld) w.removeRigidBody(b->rigid.get());
    bodies_.clear();
    colliders_.clear();
    parts_.reset();
}

PhysicsWorld* PhysicsWorld::of(Engine& engine) {
    return g_world && &g_world->engine_ == &engine ? g_world : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    return parts_->world;
}

void PhysicsWorld::setGravity(const Vec3& g) {
    gravity_ = g;
    parts_->world.setGravity(toBullet(g));
    for (auto& b : bodies_) {
        if (!b->rigid) continue;
        listAwake(*b);
        b->gravity = !b->body->useGravity;  // makes the next settings pass re-apply it
        applySettings(*b);
    }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    return (masks_[size_t(clampLayer(a))] >> clampLayer(b)) & 1u;
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    a = clampLayer(a), b = clampLayer(b);
    if (layersCollide(a, b) == collide) return;
    auto set = [&](int row, int column) {
        uint16_t bit = uint16_t(1u << column);
        masks_[size_t(row)] =
            collide ? uint16_t(masks_[size_t(row)] | bit) : uint16_t(masks_[size_t(row)] & ~bit);
    };
    set(a, b);
    set(b, a);
    refilterAll();
}

uint32_t PhysicsWorld::collisionMask(int layer) const {
    return masks_[size_t(clampLayer(layer))];
}

int PhysicsWorld::filterMask(int layer) const {
    return int(masks_[size_t(clampLayer(layer))]);
}

size_t PhysicsWorld::simulatedBodyCount() const {
    return size_t(parts_->world.getNonStaticRigidBodies().size());
}

size_t PhysicsWorld::triggerContactCount() const {
    size_t n = 0;
    for (const ColliderEntry* t : triggers_) n += t->contacts.size();
    return n;
}

// Registration.

void PhysicsWorld::addCollider(Collider& c) {
    if (c.world_ && c.world_ != this) c.world_->forgetCollider(c);
    if (c.entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->index = colliders_.size();
    c.entry_ = e.get();
    c.world_ = this;
    if (!c.known_) known_.push_back(&c), c.known_ = true;
    colliders_.push_back(std::move(e));
    structureDirty_ = true;
}

void PhysicsWorld::removeCollider(Collider& c, bool sendLeaves) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    endContacts(*e, sendLeaves);
    moved_.erase(std::remove(moved_.begin(), moved_.end(), e), moved_.end());
    if (e->body) removeFromBody(*e);
    dropBullet(*e);
    size_t i = e->index;
    if (i + 1 != colliders_.size()) {
        colliders_[i] = std::move(colliders_.back());
        colliders_[i]->index = i;
    }
    colliders_.pop_back();
    c.entry_ = nullptr;
}

void PhysicsWorld::forgetCollider(Collider& c) {
    removeCollider(c, false);
    pendingLeaves_.erase(std::remove_if(pendingLeaves_.begin(), pendingLeaves_.end(),
                                        [&](const TriggerEvent& ev) { return ev.a == &c || ev.b == &c; }),
                         pendingLeaves_.end());
    known_.erase(std::remove(known_.begin(), known_.end(), &c), known_.end());
    c.known_ = false;
    c.world_ = nullptr;
}

void PhysicsWorld::addBody(RigidBody& b) {
    if (b.world_ && b.world_ != this) b.world_->forgetBody(b);
    if (b.entry_) return;
    auto e = std::make_unique<BodyEntry>();
    e->body = &b;
    e->index = bodies_.size();
    b.entry_ = e.get();
    b.world_ = this;
    if (!b.known_) knownBodies_.push_back(&b), b.known_ = true;
    b.object().addMirror();
    bodies_.push_back(std::move(e));
    structureDirty_ = true;
    newBodies_ = true;
}

void PhysicsWorld::removeBody(RigidBody& b) {
    BodyEntry* e = b.entry_;
    if (!e) return;
    if (e->inWorld) parts_->world.removeRigidBody(e->rigid.get());
    if (e->awakeListed) awake_.erase(std::remove(awake_.begin(), awake_.end(), e), awake_.end());
    b.object().removeMirror();
    // Its colliders look for a new home at the next flush.
    for (ColliderEntry* m : e->members) {
        m->body = nullptr;
        m->resolved = false;
    }
    for (auto& c : colliders_)
        if (c->follows == &b) dropBullet(*c);
    if (!e->members.empty()) structureDirty_ = true;
    size_t i = e->index;
    if (i + 1 != bodies_.size()) {
        bodies_[i] = std::move(bodies_.back());
        bodies_[i]->index = i;
    }
    bodies_.pop_back();
    b.entry_ = nullptr;
    structureDirty_ = true;
}

void PhysicsWorld::forgetBody(RigidBody& b) {
    removeBody(b);
    knownBodies_.erase(std::remove(knownBodies_.begin(), knownBodies_.end(), &b), knownBodies_.end());
    b.known_ = false;
    b.world_ = nullptr;
}

// Structure: which collider lives where.

void PhysicsWorld::flushStructure() {
    if (!structureDirty_) return;
    structureDirty_ = false;
    auto nearestBody = [](const Collider& c) -> BodyEntry* {
        for (const Object* o = &c.object(); o; o = o->parent())
            if (auto* rb = o->getComponent<RigidBody>())
                if (rb->entry_) return rb->entry_;
        return nullptr;
    };
    if (newBodies_) {
        // A body that joined after the colliders below it takes them over.
        newBodies_ = false;
        for (auto& e : colliders_) {
            if (!e->resolved) continue;
            BodyEntry* b = nearestBody(*e->collider);
            BodyEntry* home = e->body;
            if (!home && e->follows) home = e->follows->entry_;
            if (b != home) {
                if (e->body) removeFromBody(*e);
                dropBullet(*e);
            }
        }
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
        ColliderEntry& e = *colliders_[i];
        if (e.resolved) continue;
        BodyEntry* b = nearestBody(*e.collider);
        Collider& c = *e.collider;
        e.shape = ShapeHolder{};
        c.buildShape(e.shape, c.object().lossyScale());
        if (e.trigger != c.isTrigger) endContacts(e, true);
        e.trigger = c.isTrigger;
        e.follows = b ? b->body : nullptr;
        markMoved(e);
        if (b && !e.trigger && c.joinsBody()) {
            e.body = b;
            b->members.push_back(&e);
            b->shapeDirty = true;
        } else {
            makeStandalone(e);
        }
        e.resolved = true;
    }
    for (auto& b : bodies_)
        if (b->shapeDirty) rebuildBody(*b);
    if (joinedSinceOptimize_ >= 16) {
        // A scene's worth of colliders went in one by one: rebuild the broadphase trees for
        // fast queries now, and again once Bullet has moved the resting ones to its static tree.
        joinedSinceOptimize_ = 0;
        parts_->broadphase.optimize();
        optimizeAfterSteps_ = 3;
    }
}

void PhysicsWorld::makeStandalone(ColliderEntry& e) {
    Collider& c = *e.collider;
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(e.shape.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    co->setCollisionFlags(flags);
    co->setUserPointer(&e);
    co->setUserIndex(int(BulletOwner::Collider));
    co->setWorldTransform(colliderPose(c));
    e.layer = clampLayer(c.object().layer());
    // Triggers take part in no Bullet pair or query: our trigger pass finds their overlaps.
    parts_->world.addCollisionObject(co.get(), 1 << e.layer, e.trigger ? 0 : filterMask(e.layer));
    co->forceActivationState(ISLAND_SLEEPING);
    ++joinedSinceOptimize_;
    e.watch = watches_.size();
    watches_.push_back({&c.object(), c.object().poseVersion(), &e, e.follows != nullptr});
    c.object().addMirror();
    e.standalone = std::move(co);
    if (e.trigger)
        e.triggerIndex = triggers_.size(), triggers_.push_back(&e);
    else
        wakeAround(*e.standalone);
}

void PhysicsWorld::dropBullet(ColliderEntry& e) {
    if (e.standalone) {
        parts_->world.removeCollisionObject(e.standalone.get());
        e.standalone.reset();
        e.collider->object().removeMirror();
        size_t i = e.watch;
        if (i + 1 != watches_.size()) {
            watches_[i] = watches_.back();
            watches_[i].entry->watch = i;
        }
        watches_.pop_back();
        auto gone = std::remove(triggers_.begin(), triggers_.end(), &e);
        if (gone != triggers_.end()) {
            triggers_.erase(gone, triggers_.end());
            for (size_t t = 0; t < triggers_.size(); ++t) triggers_[t]->triggerIndex = t;
        }
    }
    e.follows = nullptr;
    e.resolved = false;
    structureDirty_ = true;
}

void PhysicsWorld::removeFromBody(ColliderEntry& e) {
    BodyEntry* b = e.body;
    e.body = nullptr;
    if (!b) return;
    auto it = std::find(b->members.begin(), b->members.end(), &e);
    if (it != b->members.end()) {
        // The compound must not keep a shape that is about to go.
        if (b->compound) b->compound->removeChildShape(e.shape.shape.get());
        b->members.erase(it);
    }
    b->shapeDirty = true;
    structureDirty_ = true;
}

void PhysicsWorld::rebuildBody(BodyEntry& b) {
    RigidBody& rb = *b.body;
    Object& o = rb.object();
    Vec3 pos = o.position();
    Quat rot = o.rotation();
    Quat inverse = glm::inverse(rot);
    auto compound = std::make_unique<btCompoundShape>(true, int(b.members.size()));
    for (ColliderEntry* m : b.members) {
        const Object& mo = m->collider->object();
        Vec3 p = inverse * (mo.transformPoint(m->collider->center) - pos);
        Quat r = inverse * mo.rotation();
        compound->addChildShape(toBullet(p, r), m->shape.shape.get());
    }
    btTransform pose = toBullet(pos, rot);
    if (!b.rigid) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
        b.rigid = std::make_unique<btRigidBody>(info);
        b.motion = std::make_unique<BodyMotion>(*this, b);
        b.rigid->setMotionState(b.motion.get());
        b.rigid->setUserPointer(&b);
        b.rigid->setUserIndex(int(BulletOwner::Body));
        b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    } else {
        if (b.inWorld) parts_->world.removeRigidBody(b.rigid.get());
        b.inWorld = false;
        b.parked = false;
        b.rigid->setCollisionShape(compound.get());
    }
    b.compound = std::move(compound);
    b.rigid->setWorldTransform(pose);
    b.rigid->setInterpolationWorldTransform(pose);
    b.layer = clampLayer(o.layer());
    // The settings pass adds it to the world once its mass, inertia and kinematic flag are worked
    // out: each removal from Bullet's broadphase looks at every pair in the house.
    b.inWorld = false;
    b.mass = -1;
    applySettings(b);
    b.pose = o.poseVersion();
    b.shapeDirty = false;
    listAwake(b);
    for (ColliderEntry* m : b.members) markMoved(*m);
}

namespace {
void setBulletMass(BodyEntry& b, float mass) {
    btVector3 inertia(0, 0, 0);
    // One centred child: its own inertia is exact; otherwise the compound's box estimate.
    if (b.compound->getNumChildShapes() == 1 && b.compound->getChildTransform(0) == btTransform::getIdentity())
        b.compound->getChildShape(0)->calculateLocalInertia(mass, inertia);
    else if (b.compound->getNumChildShapes() > 0)
        b.compound->calculateLocalInertia(mass, inertia);
    b.rigid->setMassProps(mass, inertia);
    b.rigid->updateInertiaTensor();
}
}  // namespace

void PhysicsWorld::applySettings(BodyEntry& b) {
    RigidBody& rb = *b.body;
    btRigidBody& r = *b.rigid;
    float mass = std::max(rb.mass.get(), 0.001f);
    bool kinematic = rb.isKinematic;
    int layer = clampLayer(rb.object().layer());
    if (kinematic != b.kinematic || mass != b.mass || layer != b.layer) {
        bool wasKinematic = b.kinematic;
        if (b.inWorld) parts_->world.removeRigidBody(&r);
        int flags = r.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (kinematic) {
            r.setMassProps(0, btVector3(0, 0, 0));
            r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            r.setLinearVelocity(btVector3(0, 0, 0));
            r.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            r.setCollisionFlags(flags);
            setBulletMass(b, mass);
            if (wasKinematic) {
                r.setLinearVelocity(btVector3(0, 0, 0));
                r.setAngularVelocity(btVector3(0, 0, 0));
            }
        }
        r.setInterpolationWorldTransform(r.getWorldTransform());
        parts_->world.addRigidBody(&r, 1 << layer, filterMask(layer));
        b.inWorld = true;
        if (kinematic)
            r.forceActivationState(DISABLE_DEACTIVATION);
        else
            r.forceActivationState(ACTIVE_TAG), r.setDeactivationTime(0);
        b.kinematic = kinematic;
        b.mass = mass;
        b.layer = layer;
        b.gravity = !rb.useGravity;  // gravity is set again below
    }
    if (b.gravity != rb.useGravity) {
        b.gravity = rb.useGravity;
        r.setGravity(rb.useGravity ? toBullet(gravity_) : btVector3(0, 0, 0));
        if (rb.useGravity && !kinematic) r.activate(true);
    }
    if (b.drag != rb.drag || b.angularDrag != rb.angularDrag) {
        b.drag = rb.drag, b.angularDrag = rb.angularDrag;
        // Bullet scales speed by (1 - d)^dt each step; this d makes that exp(-drag * dt).
        r.setDamping(1 - std::exp(-std::max(0.0f, rb.drag.get())),
                     1 - std::exp(-std::max(0.0f, rb.angularDrag.get())));
    }
    if (b.freezeRotation != rb.freezeRotation) {
        b.freezeRotation = rb.freezeRotation;
        r.setAngularFactor(rb.freezeRotation ? 0 : 1);
        if (rb.freezeRotation) r.setAngularVelocity(btVector3(0, 0, 0));
    }
}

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
        e.standalone->setWorldTransform(colliderPose(*e.collider));
        w.updateSingleAabb(e.standalone.get());
        if (!e.trigger) wakeAround(*e.standalone);
    }
}

void PhysicsWorld::colliderMoved(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e || !e->standalone) return;
    watches_[e->watch].pose = c.object().poseVersion();
    markMoved(*e);
    e->standalone->setWorldTransform(colliderPose(c));
    parts_->world.updateSingleAabb(e->standalone.get());
    if (!e->trigger) wakeAround(*e->standalone);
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

void PhysicsWorld::wakeAround(const btCollisionObject& object) {
    const btBroadphaseProxy* h = object.getBroadphaseHandle();
    if (!h) return;
    WakeCallback wake;
    parts_->broadphase.aabbTest(h->m_aabbMin, h->m_aabbMax, wake);
    for (BodyEntry* b : wake.woken) {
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

void PhysicsWorld::endContacts(ColliderEntry& e, bool sendLeaves) {
    bool send = sendLeaves && !unloading_;
    for (auto& c : e.contacts) {
        if (send) pendingLeaves_.push_back({e.collider, c.other->collider, false});
        noteOutside(e, *c.other);
    }
    e.contacts.clear();
    for (ColliderEntry* t : triggers_) {
        auto& list = t->contacts;
        for (size_t i = 0; i < list.size();) {
            if (list[i].other != &e) {
                ++i;
                continue;
            }
            if (send) pendingLeaves_.push_back({t->collider, e.collider, false});
            list[i] = list.back();
            list.pop_back();
        }
    }
    e.insideOf.clear();
}

bool PhysicsWorld::touches(ColliderEntry& t, ColliderEntry& o, const btCollisionObject* other, int child) {
    if (!layersCollide(t.layer, o.body ? o.body->layer : o.layer)) return false;
    // A trigger never meets its own object's family.
    const Object& a = t.collider->object();
    const Object& b = o.collider->object();
    if (a.isDescendantOf(&b) || b.isDescendantOf(&a)) return false;
    TouchCallback cb(other, child);
    parts_->world.contactPairTest(t.standalone.get(), const_cast<btCollisionObject*>(other), cb);
    return cb.touching;
}

void PhysicsWorld::updateContact(ColliderEntry& t, ColliderEntry& o, bool touching,
                                 std::vector<TriggerEvent>& events) {
    auto& list = t.contacts;
    if (!touching && list.empty()) return;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.other == &o; });
    if (touching) {
        if (it != list.end()) {
            it->stamp = triggerPass_;
        } else {
            list.push_back({&o, triggerPass_});
            noteInside(t, o);
            events.push_back({t.collider, o.collider, true});
        }
    } else if (it != list.end()) {
        events.push_back({t.collider, o.collider, false});
        noteOutside(t, o);
        *it = list.back();
        list.pop_back();
    }
}

void PhysicsWorld::rescanTrigger(ColliderEntry& t, std::vector<TriggerEvent>& events) {
    auto& candidates = parts_->candidates;
    candidates.clear();
    CollectCallback collect;
    collect.out = &candidates;
    const btBroadphaseProxy* h = t.standalone->getBroadphaseHandle();
    parts_->broadphase.aabbTest(h->m_aabbMin, h->m_aabbMax, collect);
    for (btCollisionObject* co : candidates) {
        switch (BulletOwner(co->getUserIndex())) {
            case BulletOwner::Collider: {
                auto* o = static_cast<ColliderEntry*>(co->getUserPointer());
                if (o->trigger) break;  // pairs of triggers are looked at from the moved side
                updateContact(t, *o, touches(t, *o, co, -1), events);
                break;
            }
            case BulletOwner::Body: {
                auto* b = static_cast<BodyEntry*>(co->getUserPointer());
                for (size_t m = 0; m < b->members.size(); ++m)
                    updateContact(t, *b->members[m], touches(t, *b->members[m], co, int(m)), events);
                break;
            }
            default:
                break;
        }
    }
    // Whoever was inside and is no longer near at all has left.
    auto& list = t.contacts;
    for (size_t i = 0; i < list.size();) {
        if (list[i].stamp == triggerPass_ || list[i].other->trigger) {
            ++i;
            continue;
        }
        events.push_back({t.collider, list[i].other->collider, false});
        noteOutside(t, *list[i].other);
        list[i] = list.back();
        list.pop_back();
    }
}

void PhysicsWorld::runTriggers() {
    ++triggerPass_;
    std::vector<TriggerEvent> events = std::move(pendingLeaves_);
    pendingLeaves_.clear();
    // A trigger that moved looks at everything around it.
    for (ColliderEntry* t : triggers_)
        if (t->moved) rescanTrigger(*t, events);
    // Anything else that moved is looked at against the triggers that stayed put; two triggers
    // are a pair whenever either moved.
    auto overlaps = [](const btCollisionObject& a, const btCollisionObject& b) {
        const btBroadphaseProxy* p = a.getBroadphaseHandle();
        const btBroadphaseProxy* q = b.getBroadphaseHandle();
        return p && q && TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, q->m_aabbMin, q->m_aabbMax);
    };
    for (ColliderEntry* m : moved_) {
        const btCollisionObject* bm = m->body ? m->body->rigid.get() : m->standalone.get();
        if (!bm) continue;
        int child = -1;
        if (m->body) {
            auto& members = m->body->members;
            child = int(std::find(members.begin(), members.end(), m) - members.begin());
        }
        // A collider is looked at against the triggers near it and those it was inside, in the
        // order of the trigger list, as a look at every trigger would.
        const std::vector<ColliderEntry*>* looked = &triggers_;
        if (!m->trigger) {
            ++candidatePass_;
            nearTriggers_.clear();
            auto take = [&](ColliderEntry* t) {
                if (t->candidateMark == candidatePass_ || !t->standalone) return;
                t->candidateMark = candidatePass_;
                nearTriggers_.push_back(t);
            };
            const btBroadphaseProxy* h = bm->getBroadphaseHandle();
            if (h) {
                TriggerCallback near;
                near.found = &nearTriggers_;
                near.mark = candidatePass_;
                parts_->broadphase.aabbTest(h->m_aabbMin, h->m_aabbMax, near);
            }
            for (ColliderEntry* t : m->insideOf) take(t);
            std::sort(nearTriggers_.begin(), nearTriggers_.end(),
                      [](const ColliderEntry* a, const ColliderEntry* b) { return a->triggerIndex < b->triggerIndex; });
            looked = &nearTriggers_;
        }
        for (ColliderEntry* t : *looked) {
            if (t == m) continue;
            if (m->trigger) {
                ColliderEntry& owner = t->collider < m->collider ? *t : *m;
                ColliderEntry& other = &owner == t ? *m : *t;
                bool touching = overlaps(*owner.standalone, *other.standalone) &&
                                touches(owner, other, other.standalone.get(), -1);
                updateContact(owner, other, touching, events);
            } else if (!t->moved) {
                bool touching = overlaps(*t->standalone, *bm) && touches(*t, *m, bm, child);
                updateContact(*t, *m, touching, events);
            }
        }
    }
    for (ColliderEntry* m : moved_) m->moved = false;
    moved_.clear();
    ++stepsDone_;
    markSynced();
    deliver(events);
}

namespace {
void notify(Object& o, Collider& other, bool enter) {
    const auto& list = o.components();
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c->removed() || !c->isActiveAndEnabled()) continue;
        enter ? c->onTriggerEnter(other) : c->onTriggerLeave(other);
    }
}
}  // namespace

void PhysicsWorld::deliver(const std::vector<TriggerEvent>& events) {
    for (const TriggerEvent& ev : events) {
        notify(ev.a->object(), *ev.b, ev.enter);
        notify(ev.b->object(), *ev.a, ev.enter);
    }
}

void PhysicsWorld::sceneLoaded(Scene&) {
    unloading_ = false;
    syncTransforms();
}

void PhysicsWorld::sceneUnloading(Scene&) {
    // The old scene's contacts end with it, without events.
    unloading_ = true;
    pendingLeaves_.clear();
    // Its bodies and colliders leave one by one next, and each would have Bullet look through
    // every pair of the house: the pairs go first, last to first. What is kept across the load
    // pairs up again as it moves.
    btOverlappingPairCache* cache = parts_->broadphase.getOverlappingPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    while (pairs.size() > 0) {
        btBroadphasePair& last = pairs[pairs.size() - 1];
        cache->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, &parts_->dispatcher);
    }
}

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
    for (float end = std::min(2.0f, maxDistance);; end = std::min(end * 3, maxDistance)) {
        cb.m_lambda_max = end - start;
        parts_->broadphase.rayTest(toBullet(origin + dir * start), toBullet(origin + dir * end), cb);
        if ((cb.object && cb.best * maxDistance <= end) || end >= maxDistance) break;
        start = end;
    }
    if (!cb.object) return std::nullopt;
    RaycastHit hit;
    hit.distance = cb.best * maxDistance;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(fromBullet(cb.normal));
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
