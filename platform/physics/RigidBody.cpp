/*
 * Passes a component's calls on to the Bullet body that its physics world holds for it. Calls that
 * push or wake fetch the body through ready(), and calls that only look use current(). Both return
 * null until a world has given this component an entry, and then setters do nothing and getters
 * give zero or false.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/Engine.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/PhysicsWorld.h"

namespace hm {

RigidBody::~RigidBody() {
    if (world_) world_->forgetBody(*this);
}

void RigidBody::onEnabled() {
    if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addBody(*this);
}

void RigidBody::onDisabled() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::onRemoved() {
    if (world_) world_->removeBody(*this);
}

void RigidBody::settingChanged() {
    // Values are not pushed to Bullet here; applySettings() does that later.
    if (world_ && entry_) world_->listAwake(*entry_);
}

BodyEntry* RigidBody::ready() const {
    if (!world_ || !entry_) return nullptr;
    world_->flushStructure();
    // Tested again because flushStructure() may change entry_ or its body.
    if (!entry_ || !entry_->rigid) return nullptr;
    world_->listAwake(*entry_);  // about to be pushed or woken: looked at from the next step
    // Applied before the push, so with mass just set to 2 an impulse of 10 adds a speed of 5.
    world_->applySettings(*entry_);
    return entry_;
}

BodyEntry* RigidBody::current() const {
    if (!world_ || !entry_) return nullptr;
    world_->flushStructure();
    if (!entry_ || !entry_->rigid) return nullptr;
    // A body set aside asleep is as it was when it fell asleep.
    if (!entry_->parked) world_->applySettings(*entry_);
    return entry_;
}

Vec3 RigidBody::velocity() const {
    BodyEntry* b = current();
    return b ? fromBullet(b->rigid->getLinearVelocity()) : Vec3(0);
}

void RigidBody::setVelocity(const Vec3& v) {
    if (BodyEntry* b = ready()) {
        if (b->kinematic) return;
        b->rigid->setLinearVelocity(toBullet(v));
        b->rigid->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    BodyEntry* b = current();
    return b ? fromBullet(b->rigid->getAngularVelocity()) : Vec3(0);
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (BodyEntry* b = ready()) {
        if (b->kinematic) return;
        // The product is per component, so an axis with factor 0 gets no spin.
        b->rigid->setAngularVelocity(toBullet(w) * b->rigid->getAngularFactor());
        b->rigid->activate(true);
    }
}

void RigidBody::addImpulse(const Vec3& impulse) {
    if (BodyEntry* b = ready()) {
        if (b->kinematic) return;
        b->rigid->applyCentralImpulse(toBullet(impulse));
        b->rigid->activate(true);
    }
}

void RigidBody::addImpulseAtPoint(const Vec3& impulse, const Vec3& worldPoint) {
    if (BodyEntry* b = ready()) {
        if (b->kinematic) return;
        // Bullet wants the offset from the centre of mass: point (2,1,0) with centre (2,0,0) gives
        // (0,1,0).
        btVector3 arm = toBullet(worldPoint) - b->rigid->getCenterOfMassPosition();
        b->rigid->applyImpulse(toBullet(impulse), arm);
        b->rigid->activate(true);
    }
}

void RigidBody::addForce(const Vec3& force) {
    if (BodyEntry* b = ready()) {
        if (b->kinematic) return;
        b->rigid->applyCentralForce(toBullet(force));
        b->rigid->activate(true);
    }
}

bool RigidBody::isSleeping() const {
    BodyEntry* b = current();
    // A kinematic body never counts as asleep.
    return b && !b->kinematic && !b->rigid->isActive();
}

void RigidBody::wakeUp() {
    if (BodyEntry* b = ready()) b->rigid->activate(true);
}

}  // namespace hm
