/*
 * Tells the reflection registry which members of the physics components can be reached by name.
 * One call to registerPhysicsTypes adds six types, and each chain pairs a string with a member
 * pointer; nothing is simulated here.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/core/Reflection.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace hm {

// The strings are the names scene data has to use, so renaming one breaks data that still holds
// the old name, while renaming the C++ member alone does not.
void registerPhysicsTypes(Registry& r) {
    r.add<BoxCollider>("BoxCollider")
        .field("isTrigger", &BoxCollider::isTrigger)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
    r.add<SphereCollider>("SphereCollider")
        .field("isTrigger", &SphereCollider::isTrigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
    r.add<CapsuleCollider>("CapsuleCollider")
        .field("isTrigger", &CapsuleCollider::isTrigger)
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height);
    // Triangles come from code (the house builder), so only placement is data here.
    r.add<MeshCollider>("MeshCollider")
        .field("isTrigger", &MeshCollider::isTrigger)
        .field("center", &MeshCollider::center);
    // WakeUp goes in as an operation, not a field: it is a call on the body and holds no value to
    // load.
    r.add<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("freezeRotation", &RigidBody::freezeRotation)
        .operation("WakeUp", &RigidBody::wakeUp);
    r.add<CapsuleMover>("CapsuleMover")
        .field("center", &CapsuleMover::center)
        .field("radius", &CapsuleMover::radius)
        .field("height", &CapsuleMover::height)
        .field("stepOffset", &CapsuleMover::stepOffset)
        .field("skinWidth", &CapsuleMover::skinWidth)
        .field("slopeLimit", &CapsuleMover::slopeLimit);
}

}  // namespace hm
