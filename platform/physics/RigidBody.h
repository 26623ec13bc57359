#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class PhysicsWorld;
struct BodyEntry;

// Makes its object (with the colliders on it and below it) a simulated body. A free body writes
// its pose to the object every physics step; moving the object from game code moves the body.
// A kinematic body only follows its object (an item in the player's hands) and pushes free
// bodies it runs into. Fields may be changed at any time; they take effect at the next step or
// the next velocity call, whichever comes first.
class RigidBody : public Component {
  public:
    float mass = 1.0f;  // kg
    bool useGravity = true;
    bool isKinematic = false;
    float drag = 0.0f;          // per second: speed falls by exp(-drag * t)
    float angularDrag = 0.05f;  // per second, for spin
    bool freezeRotation = false;

    // Metres per second; zero outside a world.
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    // Radians per second about world axes.
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    // Changes velocity at once by impulse / mass (N s).
    void addImpulse(const Vec3& impulse);
    // As above, plus the spin of an impulse applied off the centre at a world point.
    void addImpulseAtPoint(const Vec3& impulse, const Vec3& worldPoint);
    // Newtons, acting through the next physics step only.
    void addForce(const Vec3& force);
    // Bodies at rest stop being simulated until something touches them.
    bool isSleeping() const;
    void wakeUp();
    bool inWorld() const { return entry_ != nullptr; }

    void onEnabled() override;
    void onDisabled() override;
    void onRemoved() override;
    ~RigidBody() override;

  private:
    friend class PhysicsWorld;
    // The Bullet body with these fields applied, or nullptr outside a world.
    BodyEntry* ready() const;
    PhysicsWorld* world_ = nullptr;
    BodyEntry* entry_ = nullptr;
};

}  // namespace hm
