// The trigger pass's closed-form overlap tests against Bullet's general contact test, which they
// stand in for: wherever they answer, they must answer as Bullet does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "platform/physics/BulletBridge.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ShapeOverlap.h"

namespace hm::testing {
namespace {

// Shapes built as the game builds them (margins included).
ShapeHolder boxShape(const Vec3& size) {
    BoxCollider c;
    c.size = size;
    ShapeHolder h;
    c.buildShape(h, Vec3(1));
    return h;
}
ShapeHolder sphereShape(float radius) {
    SphereCollider c;
    c.radius = radius;
    ShapeHolder h;
    c.buildShape(h, Vec3(1));
    return h;
}
ShapeHolder capsuleShape(float radius, float height) {
    CapsuleCollider c;
    c.radius = radius;
    c.height = height;
    ShapeHolder h;
    c.buildShape(h, Vec3(1));
    return h;
}

// Bullet's answer, as the trigger pass asked it before: any contact at negative distance.
class BulletJudge {
  public:
    bool touches(const btCollisionShape& a, const btTransform& pa, const btCollisionShape& b,
                 const btTransform& pb) {
        btCollisionObject oa, ob;
        oa.setCollisionShape(const_cast<btCollisionShape*>(&a));
        ob.setCollisionShape(const_cast<btCollisionShape*>(&b));
        oa.setWorldTransform(pa);
        ob.setWorldTransform(pb);
        struct Result : btCollisionWorld::ContactResultCallback {
            bool touching = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                if (cp.getDistance() < 0) touching = true;
                return 0;
            }
        } result;
        world_.contactPairTest(&oa, &ob, result);
        return result.touching;
    }

  private:
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &configuration_};
};

btTransform pose(const Vec3& at, const Vec3& eulerDegrees = Vec3(0)) {
    return toBullet(at, Quat(glm::radians(eulerDegrees)));
}

const char* name(Overlap o) {
    return o == Overlap::Yes ? "yes" : o == Overlap::No ? "no" : "unsure";
}

struct Approach {
    std::string what;
    ShapeHolder moving, fixed;
    btTransform fixedPose;
    Vec3 touchingAt;  // where the moving shape's centre just touches the rounded fixed shape
    Vec3 outward;     // unit: moving along it parts them
    Vec3 movingEuler{0};
    bool exact = true;  // a closed form, not only the clear cases (two boxes)
};

// Each pair slid along a line through the touching point: clearly in and clearly out the closed form
// must answer, and as Bullet does; within the band it may hand over.
TEST(ShapeOverlapTest, AnswersAsBulletDoesAtAndNearTouching) {
    const float r = 0.3f, m = 0.04f;  // a capsule's radius, a big box's margin
    const float diagonal = 1 / std::sqrt(3.0f);
    std::vector<Approach> cases;
    cases.push_back({"capsule beside a box face", capsuleShape(r, 2.3f), boxShape(Vec3(2, 2, 2)),
                     pose(Vec3(0)), Vec3(1 + r, 0, 0), Vec3(1, 0, 0)});
    cases.push_back({"capsule's end on a box top", capsuleShape(r, 2.3f), boxShape(Vec3(2, 2, 2)),
                     pose(Vec3(0)), Vec3(0.2f, 1 + 1.15f, -0.4f), Vec3(0, 1, 0)});
    // The box's corner is rounded by its margin, so a sphere touches it nearer than the sharp corner.
    cases.push_back({"sphere at a rounded box corner", sphereShape(0.2f), boxShape(Vec3(2, 2, 2)),
                     pose(Vec3(0)), Vec3(1 - m) + Vec3(diagonal) * (0.2f + m), Vec3(diagonal)});
    cases.push_back({"capsule at a turned box's face", capsuleShape(r, 2.3f), boxShape(Vec3(1, 3, 0.5f)),
                     pose(Vec3(4, 1, -2), Vec3(0, 30, 0)),
                     Vec3(4, 1, -2) + Quat(glm::radians(Vec3(0, 30, 0))) * Vec3(0.5f + r, 0, 0),
                     Quat(glm::radians(Vec3(0, 30, 0))) * Vec3(1, 0, 0)});
    // A 0.1 m board has a margin of 0.025 m.
    cases.push_back({"lying capsule above a thin board", capsuleShape(0.25f, 1.5f),
                     boxShape(Vec3(3, 0.1f, 3)), pose(Vec3(0)), Vec3(0, 0.05f + 0.25f, 0), Vec3(0, 1, 0),
                     Vec3(0, 0, 90)});
    cases.push_back({"box face to box face", boxShape(Vec3(0.9f, 2.1f, 0.05f)), boxShape(Vec3(4, 3, 4)),
                     pose(Vec3(0, 1.5f, 0)), Vec3(0, 1.5f, 2 + 0.025f), Vec3(0, 0, 1), Vec3(0), false});
    BulletJudge bullet;
    const float offsets[] = {-0.05f, -0.01f, -1e-3f, -5e-4f, 0, 5e-4f, 1e-3f, 0.01f, 0.05f};
    for (const Approach& c : cases)
        for (float offset : offsets) {
            SCOPED_TRACE(c.what + " at " + std::to_string(offset));
            btTransform moved = pose(c.touchingAt + c.outward * offset, c.movingEuler);
            const bool expected = bullet.touches(*c.moving.shape, moved, *c.fixed.shape, c.fixedPose);
            if (offset != 0) {
                EXPECT_EQ(expected, offset < 0) << "the case's touching point is off";
            }
            for (bool swapped : {false, true}) {
                Overlap quick = swapped ? quickOverlap(*c.fixed.shape, c.fixedPose, *c.moving.shape, moved)
                                        : quickOverlap(*c.moving.shape, moved, *c.fixed.shape, c.fixedPose);
                if (quick != Overlap::Unsure) {
                    EXPECT_EQ(quick == Overlap::Yes, expected) << name(quick);
                } else {
                    EXPECT_TRUE(!c.exact || std::fabs(offset) < 5e-4f) << "handed over far from touching";
                }
            }
        }
}

// Random shapes in random poses about one another, some far out along X as the benchmark's copies
// of a house are: never an answer Bullet would not give.
TEST(ShapeOverlapTest, NeverDisagreesWithBulletOnRandomPairs) {
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto anyShape = [&](int kind) {
        switch (kind) {
            case 0:
                return boxShape(Vec3(uniform(0.01f, 3), uniform(0.01f, 3), uniform(0.01f, 3)));
            case 1:
                return sphereShape(uniform(0.02f, 1));
            default:
                return capsuleShape(uniform(0.05f, 0.6f), uniform(0.1f, 2.5f));
        }
    };
    auto anyTurn = [&] { return Vec3(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180)); };
    BulletJudge bullet;
    int closedForm = 0, answered = 0;
    for (int i = 0; i < 4000; ++i) {
        const int kindA = i % 3, kindB = i % 2 == 0 ? 0 : int(random() % 3);
        ShapeHolder a = anyShape(kindA), b = anyShape(kindB);
        const Vec3 base(i % 4 == 0 ? 600.0f : 0.0f, 0, 0);
        btTransform pa = pose(base, i % 5 == 0 ? Vec3(0) : anyTurn());
        btTransform pb = pose(base + Vec3(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)),
                              i % 7 == 0 ? Vec3(0) : anyTurn());
        const Overlap quick = quickOverlap(*a.shape, pa, *b.shape, pb);
        const bool boxAndRound = (kindA == 0) != (kindB == 0);
        closedForm += boxAndRound;
        if (quick == Overlap::Unsure) continue;
        answered += boxAndRound;
        ASSERT_EQ(quick == Overlap::Yes, bullet.touches(*a.shape, pa, *b.shape, pb))
            << "pair " << i << " (" << kindA << ", " << kindB << "): " << name(quick);
    }
    // A box against a sphere or capsule is handed over only within a hair of touching.
    EXPECT_GT(answered, closedForm * 99 / 100);
}

// A player's capsule well inside a door's trigger, as a house had it: Bullet's general test, asked
// box first, slipped here (a penetration of depth zero) and reported the player gone for a step.
TEST(ShapeOverlapTest, CapsuleDeepInsideABoxIsInside) {
    ShapeHolder trigger = boxShape(Vec3(1.3f, 2.1f, 2)), player = capsuleShape(0.3f, 1.8f);
    const btTransform door(btQuaternion(0, 0, 0, 1), btVector3(11.5f, 7.45f, 11));
    const btTransform walker(btQuaternion(0, 0.9997679f, 0, -0.0215426963f),
                             btVector3(11.559804f, 7.3148956f, 11.087061f));
    EXPECT_EQ(quickOverlap(*trigger.shape, door, *player.shape, walker), Overlap::Yes);
    EXPECT_EQ(quickOverlap(*player.shape, walker, *trigger.shape, door), Overlap::Yes);
}

TEST(ShapeOverlapTest, LeavesOtherShapesToBullet) {
    ShapeHolder capsule = capsuleShape(0.3f, 2), sphere = sphereShape(0.5f), box = boxShape(Vec3(1));
    btCylinderShape cylinder(btVector3(0.5f, 1, 0.5f));
    btBoxShape scaled(btVector3(0.5f, 0.5f, 0.5f));
    scaled.setLocalScaling(btVector3(2, 1, 1));
    const btTransform here = pose(Vec3(0)), near = pose(Vec3(0.2f, 0, 0));
    EXPECT_EQ(quickOverlap(*capsule.shape, here, *sphere.shape, near), Overlap::Unsure);
    EXPECT_EQ(quickOverlap(*capsule.shape, here, cylinder, near), Overlap::Unsure);
    EXPECT_EQ(quickOverlap(*capsule.shape, here, scaled, near), Overlap::Unsure);
    EXPECT_EQ(quickOverlap(*box.shape, here, *capsule.shape, near), Overlap::Yes);
}

}  // namespace
}  // namespace hm::testing
