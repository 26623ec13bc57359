#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace hm {

class PhysicsWorld;
class RigidBody;
struct BodyEntry;

// A body field that tells its body when it is given a new value, so the world looks at a
// sleeping body only when something about it changed. Reads and writes like a plain T.
template <class T>
class BodySetting {
  public:
    BodySetting(RigidBody* owner, T value) : owner_(owner), value_(value) {}
    BodySetting(const BodySetting&) = delete;
    BodySetting& operator=(const BodySetting& other) { return *this = other.value_; }
    BodySetting& operator=(T value);
    operator T() const { return value_; }
    T get() const { return value_; }

  private:
    RigidBody* owner_;
    T value_;
};

// Makes its object (with the colliders on it and below it) a simulated body. A free body writes
// its pose to the object every physics step; moving the object from game code moves the body.
// A kinematic body only follows its object (an item in the player's hands) and pushes free
// bodies it runs into. Fields may be changed at any time; they take effect at the next step or
// the next velocity call, whichever comes first.
class RigidBody : public Component {
  public:
    BodySetting<float> mass{this, 1.0f};  // kg
    BodySetting<bool> useGravity{this, true};
    BodySetting<bool> isKinematic{this, false};
    BodySetting<float> drag{this, 0.0f};          // per second: speed falls by exp(-drag * t)
    BodySetting<float> angularDrag{this, 0.05f};  // per second, for spin
    BodySetting<bool> freezeRotation{this, false};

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
    template <class T>
    friend class BodySetting;
    void settingChanged();
    // The Bullet body with these fields applied, or nullptr outside a world: ready() for a push
    // (it wakes a body set aside), current() for a look.
    BodyEntry* ready() const;
    BodyEntry* current() const;
    PhysicsWorld* world_ = nullptr;
    BodyEntry* entry_ = nullptr;
    bool known_ = false;  // on its world's list
};

template <class T>
BodySetting<T>& BodySetting<T>::operator=(T value) {
    if (value != value_) {
        value_ = value;
        owner_->settingChanged();
    }
    return *this;
}

// Scene data and scripts read and write body settings as the plain values they hold.
template <class T>
struct FieldTraits<BodySetting<T>> {
    static constexpr FieldKind kind = FieldTraits<T>::kind;
    static Value get(const BodySetting<T>& v) { return FieldTraits<T>::get(v.get()); }
    static bool set(BodySetting<T>& f, const Value& v, std::string& error) {
        T plain = f.get();
        if (!FieldTraits<T>::set(plain, v, error)) return false;
        f = plain;
        return true;
    }
};

}  // namespace hm
