/*
 * Connects a component to the engine that runs it. Routines and delayed calls live in the engine's
 * lists, each entry carrying its owner, so these methods add entries, look them up by owner or
 * flag them dead. Flagged entries stay in place until the engine compacts the lists, so stopping
 * something cannot shift a list that is being walked. Operations are found by name through the
 * registry entry of the run-time type.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hm {

Component::~Component() {
    // Engine::current() asserts that an engine exists, and a component may be freed without one.
    if (Engine::exists()) Engine::current().componentGone(*this);
}

Engine& Component::engine() const { return Engine::current(); }

const std::string& Component::typeName() const {
    static const std::string none;
    const TypeInfo* t = Registry::global().find(typeid(*this));
    return t ? t->name : none;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_ && object_->scene() && object_->scene()->live()) object_->updateActivation();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !removed_ && object_ && object_->activeInHierarchy();
}

RoutineHandle Component::startRoutine(Routine&& routine) {
    // The Routine gives up its handle here, so this function or the engine's list must destroy it.
    Routine::Handle h = routine.release();
    if (!h) return {};
    auto& e = Engine::current();
    uint64_t id = e.nextRoutineId_++;
    if (h.done() || removed_) {
        h.destroy();  // finished inside the starting call
        // The id has no list entry, so isRoutineRunning reports false for it.
        return RoutineHandle{id};
    }
    e.routines_.push_back({id, this, h, false});
    return RoutineHandle{id};
}

void Component::stopRoutine(RoutineHandle handle) {
    for (auto& r : Engine::current().routines_)
        if (r.id == handle.id && r.owner == this) r.dead = true;
}

void Component::stopAllRoutines() {
    for (auto& r : Engine::current().routines_)
        if (r.owner == this) r.dead = true;
}

bool Component::isRoutineRunning(RoutineHandle handle) const {
    for (auto& r : Engine::current().routines_)
        if (r.id == handle.id && r.owner == this) return !r.dead && !r.handle.done();
    return false;
}

bool Component::scheduleCall(const std::string& operation, float delay) {
    const TypeInfo* t = Registry::global().find(typeid(*this));
    const OperationInfo* op = t ? t->operation(operation) : nullptr;
    if (!op) return false;
    auto& e = Engine::current();
    e.calls_.push_back({this, op, e.clock_.gameTime() + delay, 0, false, false});
    return true;
}

bool Component::scheduleRepeatingCall(const std::string& operation, float delay, float period) {
    const TypeInfo* t = Registry::global().find(typeid(*this));
    const OperationInfo* op = t ? t->operation(operation) : nullptr;
    if (!op) return false;
    auto& e = Engine::current();
    // With delay 1 and period 2 at game time 10, the calls fall due at 11, 13 and 15.
    e.calls_.push_back({this, op, e.clock_.gameTime() + delay, period, true, false});
    return true;
}

void Component::cancelScheduledCall(const std::string& operation) {
    for (auto& c : Engine::current().calls_)
        if (c.owner == this && c.operation->name == operation) c.dead = true;
}

void Component::cancelAllScheduledCalls() {
    for (auto& c : Engine::current().calls_)
        if (c.owner == this) c.dead = true;
}

bool Component::isCallScheduled(const std::string& operation) const {
    for (auto& c : Engine::current().calls_)
        if (c.owner == this && !c.dead && c.operation->name == operation) return true;
    return false;
}

}  // namespace hm
