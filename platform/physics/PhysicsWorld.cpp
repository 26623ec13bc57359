/*
 * Keeps a Bullet world matched to the enabled colliders and rigid bodies of a scene. Joining just
 * adds an entry and raises structureDirty_; flushStructure later gives a collider its own static
 * object or a place in the compound shape of the nearest body above it. rebuildBody then assembles
 * that compound, and applySettings copies mass, layer, gravity and damping across. Leaving takes
 * the Bullet object out at once. Entries are owned here while components hold raw pointers back to
 * them, so both sides have to be cleared together.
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

PhysicsWorld* g_world = nullptr;

constexpr float kRestSeconds = 1.0f;

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), parts_(std::make_unique<PhysicsParts>()) {
    if (g_world) logLine("A second physics world replaces the first for new colliders.");
    g_world = this;
    masks_.fill(0xFFFF);
    auto& w = parts_->world;
    w.setGravity(toBullet(gravity_));
    // Static colliders are updated by us when they move, not every step by Bullet.
    w.setForceUpdateAllAabbs(false);
    w.getPairCache()->setOverlapFilterCallback(&parts_->filter);
    // A body slower than Bullet's thresholds (0.8 m/s, 1 rad/s) for this long falls asleep, and a
    // pile only when all of it has. Bullet's 2 s kept a pile the enemy had brushed simulated for
    // seconds after it lay still; a thrown item that slows that much has landed.
    gDeactivationTime = kRestSeconds;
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
    // Components can outlive the world. known_ also holds colliders whose entries are already
    // gone, so none is left pointing at a dead world.
    for (Collider* c : known_) c->world_ = nullptr, c->entry_ = nullptr, c->known_ = false;
    for (RigidBody* b : knownBodies_) b->world_ = nullptr, b->entry_ = nullptr, b->known_ = false;
    auto& w = parts_->world;
    for (auto& e : colliders_)
        if (e->standalone) w.removeCollisionObject(e->standalone.get());
    for (auto& b : bodies_)
        if (b->inWorld) w.removeRigidBody(b->rigid.get());
    // A body's compound points at shapes owned by collider entries, so bodies go before colliders,
    // and the Bullet world goes last.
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
    // Bodies carry BT_DISABLE_WORLD_GRAVITY, so the world call above does not reach them and the
    // new value has to be set one by one. An entry without a rigid is skipped: applySettings gives
    // it the current gravity_ once it is built.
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
    // Both halves of the table are written to keep it symmetric. Switching off 2 and 5 in a full
    // table turns row 2 into 0xFFDF and row 5 into 0xFFFB. With a equal to b the same bit is
    // written twice, with the same result.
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
    // A collider belongs to one world at a time. Forgetting it in the old one also clears entry_,
    // so the check below lets it join here.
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

// Undoes addCollider but leaves the collider in known_ with its world_ pointer, so it can be added
// again; forgetCollider finishes the job. A second call finds no entry and returns.
void PhysicsWorld::removeCollider(Collider& c, bool sendLeaves) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    endContacts(*e, sendLeaves);
    moved_.erase(std::remove(moved_.begin(), moved_.end(), e), moved_.end());
    if (e->body) removeFromBody(*e);
    dropBullet(*e);
    size_t i = e->index;
    // The last entry fills the gap and takes over its index: removing slot 2 of 5 moves the entry
    // from slot 4 to slot 2.
    if (i + 1 != colliders_.size()) {
        colliders_[i] = std::move(colliders_.back());
        colliders_[i]->index = i;
    }
    colliders_.pop_back();
    c.entry_ = nullptr;
}

void PhysicsWorld::forgetCollider(Collider& c) {
    removeCollider(c, false);
    // Queued events carry plain Collider pointers. The collider may be in its destructor now, so
    // events naming it on either side are dropped before they can dangle.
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
    // Makes the next flush re-check resolved colliders as well, since this body may now be the
    // nearest one for some of them.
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
    // Triggers and other colliders with their own Bullet object are not members but may still
    // follow this body. dropBullet clears that link, and the next flush looks for another body
    // further up.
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
    // Starts at the collider's own object and climbs. A RigidBody without an entry, such as one
    // that has been removed from the world, is passed over for one higher up.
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
        // Contacts made as the old kind, solid or trigger, end with leave events before the flag
        // changes, so none carries over to the new kind.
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
    // Bodies wait until the colliders are placed, so one that gained three colliders is rebuilt
    // once, not three times.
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
    // The entry remembers its slot in watches_. The pose version is noted right after the pose was
    // copied, so a later difference means the object's pose has changed.
    e.watch = watches_.size();
    watches_.push_back({&c.object(), c.object().poseVersion(), &e, e.follows != nullptr});
    c.object().addMirror();
    e.standalone = std::move(co);
    if (e.trigger)
        e.triggerIndex = triggers_.size(), triggers_.push_back(&e);
    else
        wakeAround(*e.standalone, e.standalone->getWorldTransform());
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
    // Child poses are relative to the body. With the body at (2,0,0) turned 90 degrees about y, a
    // centre at (2,0,1) is offset by (0,0,1), and the inverse rotation makes that (-1,0,0).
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
    // Frees the old compound, so it must come after setCollisionShape. It must also come before
    // applySettings, which works out inertia from b.compound.
    b.compound = std::move(compound);
    b.rigid->setWorldTransform(pose);
    b.rigid->setInterpolationWorldTransform(pose);
    b.layer = clampLayer(o.layer());
    // The settings pass adds it to the world once its mass, inertia and kinematic flag are worked
    // out: each removal from Bullet's broadphase looks at every pair in the house.
    b.inWorld = false;
    // No real mass is -1, as applySettings keeps mass at 0.001 or more, so this forces its full
    // branch, which puts the body back in the world.
    b.mass = -1;
    applySettings(b);
    b.pose = o.poseVersion();
    b.shapeDirty = false;
    listAwake(b);
    for (ColliderEntry* m : b.members) markMoved(*m);
}

void PhysicsWorld::applySettings(BodyEntry& b) {
    RigidBody& rb = *b.body;
    btRigidBody& r = *b.rigid;
    // Bullet treats mass 0 as static, so a body with mass 0 or less gets 0.001 and stays movable.
    float mass = std::max(rb.mass.get(), 0.001f);
    bool kinematic = rb.isKinematic;
    int layer = clampLayer(rb.object().layer());
    if (kinematic != b.kinematic || mass != b.mass || layer != b.layer) {
        bool wasKinematic = b.kinematic;
        if (b.inWorld) parts_->world.removeRigidBody(&r);
        int flags = r.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (kinematic) {
            // setMassProps with 0 raises the static flag; the setCollisionFlags call after it
            // writes flags without that bit, so the body ends up kinematic and not static.
            r.setMassProps(0, btVector3(0, 0, 0));
            r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            r.setLinearVelocity(btVector3(0, 0, 0));
            r.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            r.setCollisionFlags(flags);
            setBulletMass(b, mass);
            // Speed is cleared on the switch from kinematic. A rebuild or mass change of a free
            // body keeps the speed it had.
            if (wasKinematic) {
                r.setLinearVelocity(btVector3(0, 0, 0));
                r.setAngularVelocity(btVector3(0, 0, 0));
            }
        }
        // Bullet derives a kinematic body's velocity from the gap between these two transforms;
        // making them equal avoids a false burst of speed.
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
    // Bullet stores gravity as a force, acceleration times mass, so it has to be set after the
    // mass. That is why the block above forces this one to run.
    if (b.gravity != rb.useGravity) {
        b.gravity = rb.useGravity;
        r.setGravity(rb.useGravity ? toBullet(gravity_) : btVector3(0, 0, 0));
        if (rb.useGravity && !kinematic) r.activate(true);
    }
    // Drag 0.5 gives a damping of 1 - exp(-0.5) = 0.393. In a 0.02 s step speed is scaled by
    // 0.607^0.02 = 0.990, which is exp(-0.01). Negative drag counts as 0.
    if (b.drag != rb.drag || b.angularDrag != rb.angularDrag) {
        b.drag = rb.drag, b.angularDrag = rb.angularDrag;
        // Bullet scales speed by (1 - d)^dt each step; this d makes that exp(-drag * dt).
        r.setDamping(1 - std::exp(-std::max(0.0f, rb.drag.get())),
                     1 - std::exp(-std::max(0.0f, rb.angularDrag.get())));
    }
    // A zero angular factor blocks new spin but leaves what is already there, so the current spin
    // is cleared too.
    if (b.freezeRotation != rb.freezeRotation) {
        b.freezeRotation = rb.freezeRotation;
        r.setAngularFactor(rb.freezeRotation ? 0 : 1);
        if (rb.freezeRotation) r.setAngularVelocity(btVector3(0, 0, 0));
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
    // This refers to the cache's live array, so its size drops with each removal and the loop
    // ends. Taking the last pair means Bullet has no other pair to move into the gap.
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    while (pairs.size() > 0) {
        btBroadphasePair& last = pairs[pairs.size() - 1];
        cache->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, &parts_->dispatcher);
    }
}

}  // namespace hm
