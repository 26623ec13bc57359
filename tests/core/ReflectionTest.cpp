/*
 * Registers two small components by name and works on them through the registry: fields are set
 * and read as Value, operations are called by name, and a tree is copied with its references. The
 * field and operation tests go through TypeInfo; the copy test checks that a cloned tree keeps its
 * values and points into itself.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace hm;

namespace {
struct Target : Component {
    int hits = 0;
    int lastArgument = -1;
    void Hit() { ++hits; }
    void HitWith(int n) { lastArgument = n; }
};
struct Holder : Component {
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec3 offset{0};
    Object* anchor = nullptr;
    Target* target = nullptr;
    std::vector<Object*> waypoints;
};
// Each test calls this, so in one process the same names are registered more than once.
void registerTypes() {
    Registry::global()
        .add<Target>("Target")
        .operation("Hit", &Target::Hit)
        .operation("HitWith", &Target::HitWith);
    Registry::global()
        .add<Holder>("Holder")
        .field("flag", &Holder::flag)
        .field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("label", &Holder::label)
        .field("offset", &Holder::offset)
        .field("anchor", &Holder::anchor)
        .field("target", &Holder::target)
        .field("waypoints", &Holder::waypoints);
}
}  // namespace

TEST(ReflectionTest, FieldsSetByNameWithTypeChecks) {
    registerTypes();
    const TypeInfo* t = Registry::global().find("Holder");
    ASSERT_NE(t, nullptr);
    Object o("o"), other("other"), plain("plain");
    other.addComponent<Target>();
    auto* h = o.addComponent<Holder>();
    std::string error;
    struct Case {
        const char* field;
        Value value;
        bool ok;
    };
    // A refused value leaves the field alone: count stays 3 after 2.5, and target stays on other
    // after plain, which has no Target. A whole number is accepted for speed. A component field is
    // given an Object, and the component is looked up on it.
    Case cases[] = {
        {"flag", true, true},         {"count", 3, true},        {"count", 2.5f, false},
        {"speed", 4, true},           {"label", std::string("x"), true},
        {"label", 3, false},          {"offset", Vec3(1, 2, 3), true},
        {"anchor", &other, true},     {"target", &other, true},  {"target", &plain, false},
        {"waypoints", std::vector<Object*>{&other, &plain}, true},
    };
    for (auto& c : cases) {
        const FieldInfo* f = t->field(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->set(*h, c.value, error), c.ok) << c.field << " " << describeValue(c.value);
    }
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->speed, 4.0f);
    EXPECT_EQ(h->target, other.getComponent<Target>());
    // Reads back as the owning object, the same form in which it was set.
    EXPECT_EQ(std::get<Object*>(t->field("target")->get(*h)), &other);
    EXPECT_EQ(h->waypoints.size(), 2u);
    EXPECT_EQ(t->field("nope"), nullptr);
}

TEST(ReflectionTest, OperationsByNameWithAndWithoutAnArgument) {
    registerTypes();
    const TypeInfo* t = Registry::global().find("Target");
    Object o("o");
    auto* target = o.addComponent<Target>();
    // Hit takes no argument, so the 0 is only there to fill the call.
    t->operation("Hit")->call(*target, 0);
    ASSERT_TRUE(t->operation("HitWith")->takesInt);
    t->operation("HitWith")->call(*target, 7);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->lastArgument, 7);
    EXPECT_EQ(target->typeName(), "Target");
}

TEST(ReflectionTest, CopiesOfATemplateRemapInnerReferences) {
    registerTypes();
    Engine engine;
    Object templ("Door");
    Object* hinge = templ.createChild("Hinge");
    hinge->setLocalPosition({0.5f, 0, 0});
    hinge->addComponent<Target>();
    Object outside("outside");
    auto* h = templ.addComponent<Holder>();
    h->anchor = hinge;
    h->target = hinge->getComponent<Target>();
    // One reference out of the tree and one into it: the first must stay as it is, the second must
    // point to the copy's own Hinge, or the copy would act on the template's.
    h->waypoints = {&outside, hinge};
    h->count = 9;
    auto copy = Engine::cloneTree(templ);
    auto* ch = copy->getComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    Object* copiedHinge = copy->findChild("Hinge");
    ASSERT_NE(copiedHinge, nullptr);
    EXPECT_EQ(ch->count, 9);
    EXPECT_EQ(ch->anchor, copiedHinge);
    EXPECT_EQ(ch->target, copiedHinge->getComponent<Target>());
    EXPECT_EQ(ch->waypoints[0], &outside);
    EXPECT_EQ(ch->waypoints[1], copiedHinge);
    EXPECT_FLOAT_EQ(copiedHinge->localPosition().x, 0.5f);
}
