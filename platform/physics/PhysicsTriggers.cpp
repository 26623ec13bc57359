/*
 * Tracks which colliders are inside each trigger and tells components on both sides when that
 * changes. Poses and structure changes elsewhere mark colliders as moved; runTriggers tests just
 * those, compares the result with each trigger's contact list and gathers enter and leave events.
 * insideOf on the other collider mirrors those lists, so a collider that jumps away can still find
 * the triggers it left. Events are delivered last, once the lists, the moved flags and the sync
 * marks are settled.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldParts.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeOverlap.h"

namespace hm {

namespace {

// Exact overlap between a trigger and one object (one child of it, for a compound).
struct TouchCallback : btCollisionWorld::ContactResultCallback {
    TouchCallback(const btCollisionObject* o, int c) : other(o), child(c) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are merely close; only a negative distance is real
        // penetration.
        if (cp.getDistance() >= 0) return 0;
        // Bullet may hand over the pair in either order, so the child index is taken from
        // whichever side is the other object.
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
        // The mark is the number of the current pass, so raising that number invalidates every
        // older mark without a loop to clear them.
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

}  // namespace

// Takes a collider out of every contact record, both as a trigger and as something inside other
// triggers. The leaves are only queued here; the next runTriggers sends them, and deliver then
// reads the objects of both colliders, so they must still exist at that point.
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
            // The last entry fills the gap, so i stays where it is to look at that entry too. The
            // order of contacts carries no meaning.
            list[i] = list.back();
            list.pop_back();
        }
    }
    e.insideOf.clear();
}

// A child of -1 means the whole object; otherwise it is the index of one collider within a body's
// compound, so each member of a body is judged by itself.
bool PhysicsWorld::touches(ColliderEntry& t, ColliderEntry& o, const btCollisionObject* other, int child) {
    if (!layersCollide(t.layer, o.body ? o.body->layer : o.layer)) return false;
    // A trigger never meets its own object's family.
    const Object& a = t.collider->object();
    const Object& b = o.collider->object();
    if (a.isDescendantOf(&b) || b.isDescendantOf(&a)) return false;
    // Boxes against boxes, spheres and capsules, nearly every pair here, have a closed form.
    const btCollisionShape* shape = other->getCollisionShape();
    btTransform pose = other->getWorldTransform();
    if (child >= 0) {
        auto* compound = shape->isCompound() ? static_cast<const btCompoundShape*>(shape) : nullptr;
        shape = compound && child < compound->getNumChildShapes() ? compound->getChildShape(child) : nullptr;
        // The child's transform is relative to the body, so it goes on the right of the body's
        // pose.
        if (shape) pose = pose * compound->getChildTransform(child);
    }
    Overlap quick = shape ? quickOverlap(*t.standalone->getCollisionShape(),
                                         t.standalone->getWorldTransform(), *shape, pose, child < 0)
                          : Overlap::Unsure;
    // Only an undecided pair pays for Bullet's contact test below.
    if (quick != Overlap::Unsure) return quick == Overlap::Yes;
    TouchCallback cb(other, child);
    parts_->world.contactPairTest(t.standalone.get(), const_cast<btCollisionObject*>(other), cb);
    return cb.touching;
}

// Turns a yes or no into an event only when it differs from the list. Touching in pass 7 adds the
// contact and an enter; still touching in pass 8 only moves the stamp to 8; apart in pass 9
// removes it and adds a leave.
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
    // The box query applies no layer filter; touches does that for each candidate.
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
                // Each member has its own contact, so a body with two colliders inside the trigger
                // causes two enters.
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
        // Everything tested above was either stamped with this pass or removed, so an older stamp
        // means the box query did not find it. Contacts with other triggers are not tested here
        // and keep an old stamp; runTriggers settles those pairs.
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
    // Queued leaves go ahead of this pass's events. Emptying the queue now means that leaves
    // raised by handlers during delivery wait for the next run.
    std::vector<TriggerEvent> events = std::move(pendingLeaves_);
    pendingLeaves_.clear();
    // A trigger that moved looks at everything around it, in the order of the trigger list.
    movedTriggers_.clear();
    for (ColliderEntry* m : moved_)
        if (m->trigger) movedTriggers_.push_back(m);
    std::sort(movedTriggers_.begin(), movedTriggers_.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->triggerIndex < b->triggerIndex; });
    for (ColliderEntry* t : movedTriggers_) rescanTrigger(*t, events);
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
            // The position among the members serves as the compound's child index, as in
            // colliderOf.
            child = int(std::find(members.begin(), members.end(), m) - members.begin());
        }
        // A collider is looked at against the triggers near it and those it was in contact with
        // (a trigger also those in its own contacts), in the order of the trigger list, as a look
        // at every trigger would: any other is clear of it and was before.
        ++candidatePass_;
        nearTriggers_.clear();
        auto take = [&](ColliderEntry* t) {
            if (t->candidateMark == candidatePass_ || !t->standalone) return;
            t->candidateMark = candidatePass_;
            nearTriggers_.push_back(t);
        };
        // A trigger's own object is the one its pairs are tested with, even riding on a body.
        const btCollisionObject* query = m->trigger && m->standalone ? m->standalone.get() : bm;
        if (const btBroadphaseProxy* h = query->getBroadphaseHandle()) {
            TriggerCallback near;
            near.found = &nearTriggers_;
            near.mark = candidatePass_;
            parts_->broadphase.aabbTest(h->m_aabbMin, h->m_aabbMax, near);
        }
        // A collider that has jumped clear of a trigger no longer meets its box, so only this list
        // brings up the pair that needs a leave.
        for (ColliderEntry* t : m->insideOf) take(t);
        if (m->trigger)
            for (const auto& c : m->contacts)
                if (c.other->trigger) take(c.other);
        std::sort(nearTriggers_.begin(), nearTriggers_.end(),
                  [](const ColliderEntry* a, const ColliderEntry* b) { return a->triggerIndex < b->triggerIndex; });
        for (ColliderEntry* t : nearTriggers_) {
            if (t == m) continue;
            if (m->trigger) {
                // Comparing addresses picks the same owner whichever of the two moved, so the pair
                // lives in one contact list and enters once. If both moved, it is tested twice and
                // the second look finds nothing new.
                ColliderEntry& owner = t->collider < m->collider ? *t : *m;
                ColliderEntry& other = &owner == t ? *m : *t;
                // Disjoint bounds skip the exact test, but the false still goes to updateContact,
                // which sends the leave if they were in contact.
                bool touching = overlaps(*owner.standalone, *other.standalone) &&
                                touches(owner, other, other.standalone.get(), -1);
                updateContact(owner, other, touching, events);
            } else if (!t->moved) {
                bool touching = overlaps(*t->standalone, *bm) && touches(*t, *m, bm, child);
                updateContact(*t, *m, touching, events);
            }
        }
    }
    // The flags are cleared only now because the loop above reads them. They must be cleared
    // before delivery, so that whatever a handler moves is listed again for the next run.
    for (ColliderEntry* m : moved_) m->moved = false;
    moved_.clear();
    ++stepsDone_;
    // Has to follow the step count, which it copies. A query made from a handler then finds the
    // poses current and does not sync them all again.
    markSynced();
    deliver(events);
}

namespace {
void notify(Object& o, Collider& other, bool enter) {
    const auto& list = o.components();
    // Indexing with a fresh size each time lets a handler add components during the loop; the ones
    // added are told as well.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c->removed() || !c->isActiveAndEnabled()) continue;
        enter ? c->onTriggerEnter(other) : c->onTriggerLeave(other);
    }
}
}  // namespace

void PhysicsWorld::deliver(const std::vector<TriggerEvent>& events) {
    for (const TriggerEvent& ev : events) {
        // Each side is given the other's collider, so a component on either object can react.
        notify(ev.a->object(), *ev.b, ev.enter);
        notify(ev.b->object(), *ev.a, ev.enter);
    }
}

}  // namespace hm
