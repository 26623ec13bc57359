#pragma once
#include <string>

#include "platform/core/Routine.h"

namespace hm {

class Object;
class Engine;
class Collider;
struct MoverContact;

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
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool removed_ = false;
    bool wasActive_ = false;  // last reported to onEnabled / onDisabled
};

}  // namespace hm
