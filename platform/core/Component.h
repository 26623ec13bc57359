#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/Routine.h"

namespace hm {

class Object;
class Engine;
class Collider;
struct MoverContact;

// The per-frame steps a component type may have, as bits.
enum StepBits : uint8_t {
    kPhysicsStepBit = 1,
    kUpdateBit = 2,
    kLateUpdateBit = 4,
    kAllStepBits = 7,
};

// A behaviour attached to an object. Game components override only the steps they have.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    // Steps, called by the engine.
    virtual void onCreate() {}         // once, when the object is first active in the hierarchy
    virtual void onStart() {}          // once, before the component's first frame
    virtual void onUpdate() {}         // every frame
    virtual void onPhysicsStep() {}    // every fixed physics step
    virtual void onLateUpdate() {}     // every frame, after all per-frame steps and routines
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerLeave(Collider& other) {}
    virtual void onMoverContact(const MoverContact& contact) {}
    // Engine-side bookkeeping: the component became (in)active in the hierarchy, or is removed.
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onRemoved() {}

    Object& object() const { return *object_; }
    bool attached() const { return object_ != nullptr; }
    Engine& engine() const;
    // The registered name of this component's type, or "" when it is not registered.
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy (and not removed).
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    bool created() const { return created_; }
    bool removed() const { return removed_; }
    // Which of the per-frame steps this component's type overrides; the engine steps a component
    // only in those. Types made without their static type known are taken to have all three.
    uint8_t stepBits() const { return steps_; }
    template <class T>
    static constexpr uint8_t stepBitsOf();

    // Starts a routine owned by this component; its first step has already run.
    RoutineHandle startRoutine(Routine&& routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();
    bool isRoutineRunning(RoutineHandle handle) const;

    // Calls this component's registered operation by name after a delay of scaled game time,
    // once, or repeating every period seconds. False when the operation is unknown.
    bool scheduleCall(const std::string& operation, float delay);
    bool scheduleRepeatingCall(const std::string& operation, float delay, float period);
    void cancelScheduledCall(const std::string& operation);
    void cancelAllScheduledCalls();
    bool isCallScheduled(const std::string& operation) const;

private:
    friend class Object;
    friend class Engine;
    template <class T, class... Args>
    friend std::unique_ptr<T> makeComponent(Args&&... args);
    Object* object_ = nullptr;
    uint64_t order_ = 0;  // place in the engine's attach order, 0 before it joins
    uint8_t steps_ = kAllStepBits;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool removed_ = false;
    bool wasActive_ = false;  // last reported to onEnabled / onDisabled
    bool updateResting_ = false;  // out of the per-frame walk until woken (see Engine::restUpdate)
};

// A step counts as overridden unless T's member is still the base's; where T hides its override
// from outside, it counts as overridden too.
template <class T>
constexpr uint8_t Component::stepBitsOf() {
    uint8_t bits = 0;
    if constexpr (requires { &T::onPhysicsStep; }) {
        if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) bits |= kPhysicsStepBit;
    } else {
        bits |= kPhysicsStepBit;
    }
    if constexpr (requires { &T::onUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) bits |= kUpdateBit;
    } else {
        bits |= kUpdateBit;
    }
    if constexpr (requires { &T::onLateUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>) bits |= kLateUpdateBit;
    } else {
        bits |= kLateUpdateBit;
    }
    return bits;
}

// A new component of type T that knows which steps it has.
template <class T, class... Args>
std::unique_ptr<T> makeComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->steps_ = Component::stepBitsOf<T>();
    return c;
}

}  // namespace hm
