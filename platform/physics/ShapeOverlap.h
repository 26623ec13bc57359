#pragma once
// Inside the physics folder only: closed-form overlap tests for the simple shape pairs triggers
// meet most, so the trigger pass spares Bullet's general convex test.
#include "platform/physics/BulletBridge.h"

namespace hm {

enum class Overlap { No, Yes, Unsure };

// Whether two shapes overlap as Bullet's contact test counts it (a contact at negative distance),
// where Bullet rounds a box by its collision margin and a sphere or capsule is all margin around
// its core. A box against a sphere or capsule is answered exactly; two boxes only when their
// sharp outlines are clearly apart or their cores meet. Within a hair of touching, and for every
// other pair, the answer is Unsure and the caller asks Bullet, so the two never disagree.
// Bullet meets a box in a body's compound with another box by a sharp-cornered test of its own
// that also heeds whether the two are asleep: pass `boxPairs` false there, and two boxes are Unsure.
Overlap quickOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                     const btTransform& poseB, bool boxPairs = true);

}  // namespace hm
