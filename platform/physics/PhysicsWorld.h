#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btConvexShape;
class btTransform;

namespace hm {

class Collider;
class RigidBody;
struct ColliderEntry;
struct BodyEntry;
struct PhysicsParts;

// The nearest solid surface a query met.
struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};      // of the surface, facing back along the query
    float distance = 0;  // from the query origin, metres
    Collider* collider = nullptr;
    Object* object = nullptr;   // the collider's object
    RigidBody* body = nullptr;  // the body the collider moves with, if any
};

// Contact pairs a world keeps ready from its start (a house has a few dozen); more are allocated one by
// one and behave the same.
inline constexpr int kContactPoolSize = 256;

// The simulated world of the active scene. Make one per engine (it adds itself as a subsystem);
// colliders, bodies and movers that are enabled while it exists join it.
//
// Each fixed physics step: poses moved by game code are copied in, the world steps, free bodies
// write their poses back, then trigger enter and leave events go out. A collider that is hidden
// or removed while inside a trigger gets its leave event at the next step. Triggers and
// colliders on the same object, or on its parents or children, never report each other.
//
// Queries see poses as of the last physics step, or as of the first query in a frame if game
// code moved things since; syncTransforms() brings them up to date at once.
class PhysicsWorld : public Subsystem {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world installed for this engine, or nullptr.
    static PhysicsWorld* of(Engine& engine);
    Engine& engine() const { return engine_; }

    Vec3 gravity() const { return gravity_; }  // m/s^2
    void setGravity(const Vec3& g);

    // Which layers touch which: a symmetric 16 x 16 table, all on at first. Applies to contacts
    // between bodies, to triggers and to capsule movers.
    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);
    uint32_t collisionMask(int layer) const;

    // The first solid collider along a ray (triggers are ignored) within maxDistance, on the
    // layers in layerMask. Colliders of `ignore` and its children are skipped, and so is any
    // collider the query starts inside.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      uint32_t layerMask = layers::kAll, const Object* ignore = nullptr);
    // A sphere swept from origin along direction; distance is how far the centre travelled.
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance, uint32_t layerMask = layers::kAll,
                                         const Object* ignore = nullptr);
    std::optional<RaycastHit> sphereCastDown(const Vec3& origin, float radius, float maxDistance,
                                             uint32_t layerMask = layers::kAll,
                                             const Object* ignore = nullptr);

    // Copies every pose game code changed into the simulation now.
    void syncTransforms();

    size_t colliderCount() const { return colliders_.size(); }
    size_t bodyCount() const { return bodies_.size(); }
    // Bodies Bullet integrates each step: sleeping bodies are set aside and not among them.
    size_t simulatedBodyCount() const;
    // Pairs currently inside each other with at least one trigger.
    size_t triggerContactCount() const;

    // Subsystem steps.
    void physicsStep(float dt) override;
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;

    // For the physics folder's own components (the capsule mover).
    btDiscreteDynamicsWorld& bullet();
    // The collider (and body) behind a Bullet object hit by a query; child is the compound child
    // index for bodies (-1 when unknown).
    Collider* colliderOf(const btCollisionObject* object, int child, RigidBody** body = nullptr) const;
    // Brings poses up to date if anything may have moved since the last sync, as a query does; for
    // callers that skip a query but must keep the frame's poses as every later query sees them.
    void syncIfStale();
    // Re-reads a collider's pose after its owner moved it.
    void colliderMoved(Collider& c);
    const btCollisionObject* bulletObjectOf(const Collider& c) const;

  private:
    friend class Collider;
    friend class RigidBody;
    friend struct BodyMotion;

    struct TriggerEvent {
        Collider* a;
        Collider* b;
        bool enter;
    };

    void addCollider(Collider& c);
    void removeCollider(Collider& c, bool sendLeaves);
    void forgetCollider(Collider& c);  // from its destructor
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void forgetBody(RigidBody& b);

    void flushStructure();
    void makeStandalone(ColliderEntry& e);
    void dropBullet(ColliderEntry& e);
    void rebuildBody(BodyEntry& b);
    void removeFromBody(ColliderEntry& e);
    void applySettings(BodyEntry& b);
    // Colliders with their own Bullet object under the objects moved since the last pass (right
    // after a step: those riding on the bodies it moved); the bodies there join the awake list.
    void syncColliderPoses();
    void syncBodyPoses();
    void writeBackBodies();
    void listAwake(BodyEntry& b);
    void pruneAwake();
    void park(BodyEntry& b);
    void unpark(BodyEntry& b);
    void unparkNearAwake(float dt);
    void wakeAround(const btCollisionObject& object, const btTransform& before);
    void refilterAll();
    void markMoved(ColliderEntry& e);
    void endContacts(ColliderEntry& e, bool sendLeaves);
    void runTriggers();
    void rescanTrigger(ColliderEntry& t, std::vector<TriggerEvent>& events);
    void updateContact(ColliderEntry& t, ColliderEntry& other, bool touching,
                       std::vector<TriggerEvent>& events);
    bool touches(ColliderEntry& t, ColliderEntry& other, const btCollisionObject* bulletOther, int child);
    void deliver(const std::vector<TriggerEvent>& events);
    void markSynced();
    int filterMask(int layer) const;

    Engine& engine_;
    std::unique_ptr<PhysicsParts> parts_;
    Vec3 gravity_{0, -9.81f, 0};
    std::array<uint16_t, 16> masks_;
    std::vector<std::unique_ptr<ColliderEntry>> colliders_;
    std::vector<std::unique_ptr<BodyEntry>> bodies_;
    std::vector<Collider*> known_;  // every collider pointing at this world
    std::vector<RigidBody*> knownBodies_;
    bool structureDirty_ = false;
    bool newBodies_ = false;
    bool unloading_ = false;
    int joinedSinceOptimize_ = 0;
    int optimizeAfterSteps_ = 0;
    // Triggers, and colliders whose pose, shape or layer changed since the last trigger pass:
    // only pairs with a moved member need looking at.
    std::vector<ColliderEntry*> triggers_;
    // Every collider with its own Bullet object, packed for the per-step look at its object's pose.
    struct PoseWatch {
        const Object* object;
        uint64_t pose;  // object pose version last copied into Bullet
        ColliderEntry* entry;
        bool rides;  // moves with a body
        uint64_t seen = 0;  // last pass that listed it
    };
    std::vector<PoseWatch> watches_;
    // Bodies Bullet may move or whose settings may matter now: awake, kinematic, just woken or
    // moved. Sleeping bodies are off it and cost nothing per step.
    std::vector<BodyEntry*> awake_;
    std::vector<BodyEntry*> nearParked_;
    std::vector<Object*> movedObjects_, walk_;  // reused by the pose passes
    std::vector<size_t> movedWatches_;
    uint64_t posePass_ = 0;
    std::vector<ColliderEntry*> moved_;
    std::vector<ColliderEntry*> nearTriggers_, movedTriggers_;  // reused by the trigger pass
    uint64_t candidatePass_ = 0;
    std::vector<TriggerEvent> pendingLeaves_;
    uint64_t triggerPass_ = 0;
    uint64_t stepsDone_ = 0;
    uint64_t syncedFrame_ = ~0ull, syncedSteps_ = ~0ull;
};

}  // namespace hm
