#pragma once
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Collider.h"

class btCapsuleShape;

namespace hm {

class Object;
class RigidBody;

// One collider the mover touched during a move, handed to onMoverContact of every component on
// the mover's object.
struct MoverContact {
    Collider* collider = nullptr;
    Object* object = nullptr;
    RigidBody* body = nullptr;  // the body the collider moves with, if any
    Vec3 point{0};              // world contact point
    Vec3 normal{0};             // of the touched surface, towards the mover
    Vec3 moveDirection{0};      // unit direction of the sweep that met it
    float moveLength = 0;       // how far that sweep went before the contact, metres
};

// Bits of what a move ran into.
struct CollisionFlags {
    enum : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
};

// An upright capsule that walks through the world by swept collide-and-slide: it slides along
// walls, climbs steps up to stepOffset, sticks to stairs going down while grounded and never
// passes through thin walls however fast it goes. It is itself a solid collider (triggers see
// it, rays hit it, thrown bodies bounce off it) but nothing simulated pushes it around.
// The capsule is centred at the object's position plus center.
class CapsuleMover : public Collider {
  public:
    CapsuleMover();
    ~CapsuleMover() override;

    float radius = 0.3f;       // metres
    float height = 1.8f;       // full height, caps included
    float stepOffset = 0.45f;  // highest ledge climbed without a jump
    float skinWidth = 0.02f;   // gap kept from surfaces so sweeps start clear of them
    float slopeLimit = 50.0f;  // degrees; steeper surfaces act as walls

    // Moves by a displacement in world space; returns CollisionFlags bits.
    unsigned move(const Vec3& displacement);
    // Touching ground after the last move.
    bool isGrounded() const { return grounded_; }
    unsigned collisionFlags() const { return flags_; }
    // What the last move achieved, per second of the step it ran in.
    Vec3 velocity() const { return velocity_; }
    Vec3 worldCenter() const;

    void buildShape(ShapeHolder& out, const Vec3& scale) const override;
    bool joinsBody() const override { return false; }

  private:
    struct Sweep;
    bool sweep(const Vec3& from, const Vec3& to, Sweep& hit);
    // Sweeps length along dir; travel is how far the capsule may go keeping its skin.
    bool cast(const Vec3& from, const Vec3& dir, float length, Sweep& hit, float& travel);
    Vec3 recoverFromPenetration(Vec3 position);
    bool walkable(const Vec3& normal) const;
    bool standsOnStepEdge(const Sweep& hit, const Vec3& position) const;
    void note(const Sweep& hit, const Vec3& direction, float travelled);
    // Collide-and-slide across; the first wall met goes to `wall`.
    Vec3 slide(Vec3 position, const Vec3& motion, unsigned& flags, Sweep* wall);
    bool tallAt(const Sweep& wall, const Vec3& position) const;

    std::unique_ptr<btCapsuleShape> sweepShape_;
    float shapeRadius_ = -1, shapeHeight_ = -1;
    bool grounded_ = false;
    unsigned flags_ = 0;
    Vec3 velocity_{0};
    std::vector<MoverContact> contacts_;
};

}  // namespace hm
