#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/anim/AnimationController.h"
#include "platform/anim/AnimationTypes.h"
#include "platform/anim/DoorSwing.h"
#include "platform/anim/FigureGait.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace hm {
namespace {

// Swing about the local X axis relative to an unrotated rest pose, in degrees.
float pitchOf(const Object& o) {
    Quat q = o.localRotation();
    return glm::degrees(2 * std::atan2(q.x, q.w));
}
float rollOf(const Object& o) {
    return angleBetweenDegrees(o.localRotation() * kUp, kUp);
}

class FigureGaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.setBuildList({"test"});
        engine.setSceneFactory([this](const std::string&, Scene& s, std::string&) {
            Object* figure = s.createObject("Enemy");
            controller = figure->addComponent<AnimationController>();
            gait = figure->addComponent<FigureGait>();
            body = s.createObject("Body", figure);
            body->setLocalPosition(Vec3(0, 1.1f, 0));
            s.createObject("Head", body)->setLocalPosition(Vec3(0, 0.6f, 0));
            leftLeg = s.createObject("LegLeft", figure);
            leftLeg->setLocalPosition(Vec3(-0.15f, 0.9f, 0));
            rightLeg = s.createObject("LegRight", figure);
            rightLeg->setLocalPosition(Vec3(0.15f, 0.9f, 0));
            leftArm = s.createObject("ArmLeft", body);
            s.createObject("ArmRight", body);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("test"));
        engine.runFrame(kFrame);
    }

    struct Trace {
        int legCrossings = 0;  // sign changes of the left leg's swing
        float widestLeg = 0;   // degrees
        float legsApart = 0;   // largest |left + right|: they should mirror each other
        float lowestBody = 1e9f, highestBody = -1e9f;
        float widestRoll = 0;
    };
    // Runs `seconds` of frames at 60 per second and records the parts' motion.
    Trace watch(float seconds) {
        Trace t;
        float last = pitchOf(*leftLeg);
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            engine.runFrame(kFrame);
            float left = pitchOf(*leftLeg);
            if ((left > 0) != (last > 0) && std::fabs(left - last) > 1e-4f) ++t.legCrossings;
            last = left;
            t.widestLeg = std::max(t.widestLeg, std::fabs(left));
            t.legsApart = std::max(t.legsApart, std::fabs(left + pitchOf(*rightLeg)));
            t.lowestBody = std::min(t.lowestBody, body->localPosition().y);
            t.highestBody = std::max(t.highestBody, body->localPosition().y);
            t.widestRoll = std::max(t.widestRoll, rollOf(*body));
        }
        return t;
    }

    static constexpr float kFrame = 1.0f / 60;
    Engine engine;
    AnimationController* controller = nullptr;
    FigureGait* gait = nullptr;
    Object *body = nullptr, *leftLeg = nullptr, *rightLeg = nullptr, *leftArm = nullptr;
};

TEST_F(FigureGaitTest, StandingStillOnlyBreathes) {
    Trace t = watch(4);  // one breath
    EXPECT_EQ(t.widestLeg, 0.0f);
    EXPECT_EQ(gait->cadence(), 0.0f);
    float depth = gait->breathDepth;
    EXPECT_NEAR(t.highestBody - 1.1f, depth, depth * 0.1f);
    EXPECT_NEAR(1.1f - t.lowestBody, depth, depth * 0.1f);
}

TEST_F(FigureGaitTest, CadenceAndSwingFollowWalkSpeed) {
    struct Case {
        float speed;
        float cyclesPerSecond;
        float minSwing, maxSwing;
    };
    // Stride 1.4 m: a 1.4 m/s walk is one cycle a second, a 4.2 m/s run three.
    for (Case c : {Case{1.4f, 1.0f, 20, 26}, Case{4.2f, 3.0f, 45, 51}}) {
        SCOPED_TRACE(c.speed);
        controller->setFloat("WalkSpeed", c.speed);
        watch(1);  // blend in
        Trace t = watch(4);
        EXPECT_FLOAT_EQ(gait->cadence(), c.cyclesPerSecond);
        // Two sign changes per cycle.
        EXPECT_NEAR(t.legCrossings, 8 * c.cyclesPerSecond, 1);
        EXPECT_GT(t.widestLeg, c.minSwing);
        EXPECT_LT(t.widestLeg, c.maxSwing);
        EXPECT_LT(t.legsApart, 0.01f);
        EXPECT_GT(t.highestBody - t.lowestBody, 0.5f * gait->bobHeight);
    }
    // A run leans the body forward; a walk hardly does.
    EXPECT_GT(pitchOf(*body), 0.8f * gait->runLean);
    controller->setFloat("WalkSpeed", 0);
    watch(1);
    EXPECT_LT(std::fabs(pitchOf(*leftLeg)), 0.5f);
}

TEST_F(FigureGaitTest, DizzySetsOffASwayThatFadesWhenItEnds) {
    Trace calm = watch(2);
    EXPECT_LT(calm.widestRoll, 0.01f);
    controller->setBool("Dizzy", true);
    watch(1);
    Trace dizzy = watch(2);
    EXPECT_GT(dizzy.widestRoll, 0.8f * gait->dizzySway);
    EXPECT_NE(leftArm->localRotation(), Quat(1, 0, 0, 0));
    controller->setBool("Dizzy", false);
    watch(2);
    Trace after = watch(1);
    EXPECT_LT(after.widestRoll, 0.05f * gait->dizzySway);
}

TEST(AnimationTypes, SceneDataSetsMotionFieldsByName) {
    Registry& r = Registry::global();
    registerAnimationTypes(r);
    struct Case {
        const char* type;
        const char* field;
        Value value;
    };
    const Case cases[] = {
        {"DoorSwing", "hinge", std::string("Hinge")},
        {"DoorSwing", "openAngle", 95.0f},
        {"DoorSwing", "speed", 120.0f},
        {"DoorSwing", "parameter", std::string("OpenDoor")},
        {"DoorSwing", "axis", Vec3(0, 1, 0)},
        {"FigureGait", "speedParameter", std::string("WalkSpeed")},
        {"FigureGait", "dizzyParameter", std::string("Dizzy")},
        {"FigureGait", "head", std::string("Skull")},
        {"FigureGait", "strideLength", 1.2f},
        {"FigureGait", "dizzySway", 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const TypeInfo* t = r.find(c.type);
        ASSERT_NE(t, nullptr);
        const FieldInfo* f = t->field(c.field);
        ASSERT_NE(f, nullptr);
        auto made = t->create();
        std::string error;
        ASSERT_TRUE(f->set(*made, c.value, error));
        EXPECT_EQ(describeValue(f->get(*made)), describeValue(c.value));
    }
    EXPECT_NE(r.find("AnimationController"), nullptr);
}

}  // namespace
}  // namespace hm
