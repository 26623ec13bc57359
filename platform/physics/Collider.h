#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class PhysicsWorld;
class RigidBody;
struct ColliderEntry;
struct ShapeHolder;

// A solid or trigger shape on an object. With a rigid body on the object or a parent it is part
// of that body; without one it is static and follows its object when game code moves it.
// Its layer is its object's layer (for colliders in a body, the body's object's layer). Shape
// fields and the object's scale are read when the collider joins the world; call refreshShape()
// after changing them on a live collider. Which body a collider belongs to is settled when it
// joins, so moving it under another body later needs a refreshShape() too.
class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger = false;  // reports enter and leave, blocks nothing, unseen by queries
    Vec3 center{0};          // offset of the shape from the object, in the object's local space

    // The body this collider moves with, or nullptr when it is static (or not in a world).
    RigidBody* attachedBody() const;
    PhysicsWorld* world() const { return world_; }
    bool inWorld() const { return entry_ != nullptr; }

    // Rebuilds the shape from the current fields.
    void refreshShape();

    void onEnabled() override;
    void onDisabled() override;
    void onRemoved() override;

    // Builds this collider's Bullet shape at the given object scale. Internal to physics.
    virtual void buildShape(ShapeHolder& out, const Vec3& scale) const = 0;
    // Whether a rigid body above may take this collider into its compound.
    virtual bool joinsBody() const { return true; }

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;   // the world that knows this collider (until either goes)
    ColliderEntry* entry_ = nullptr;  // while registered
    bool known_ = false;              // on its world's list
};

// A box of the given full size (metres), centred on center.
class BoxCollider : public Collider {
  public:
    Vec3 size{1, 1, 1};
    void buildShape(ShapeHolder& out, const Vec3& scale) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    void buildShape(ShapeHolder& out, const Vec3& scale) const override;
};

// Upright (local Y) capsule; height is the full length including both caps.
class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    void buildShape(ShapeHolder& out, const Vec3& scale) const override;
};

// A static triangle mesh (the house shell, stairs). Set vertices and indices in code before the
// object goes live, or call refreshShape() afterwards. Never part of a body.
class MeshCollider : public Collider {
  public:
    std::vector<Vec3> vertices;  // object-local positions
    std::vector<int> indices;    // three per triangle
    void buildShape(ShapeHolder& out, const Vec3& scale) const override;
    bool joinsBody() const override { return false; }
};

}  // namespace hm
