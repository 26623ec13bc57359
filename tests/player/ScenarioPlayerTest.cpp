/*
 * Drives a real player object through small hand-built scenes to check two helpers, one that moves
 * the player beside a named target and one that turns the view onto it. Each test builds its scene
 * in the load callback, runs some frames so the capsule settles, then calls goTo or aimAt, where
 * an empty string means success and other text is the reason for failure. Running more frames
 * afterwards shows whether physics or the mouse look undoes the result.
 */
#include "tests/player/PlayerFixture.h"

namespace hm::testing {
namespace {

class ScenarioPlayerTest : public PlayerFixture {
  protected:
    // The capsule's bottom end: its centre less half its height, so a centre at 0.9 with a height
    // of 1.8 gives feet at 0.
    float feetY() const { return mover->worldCenter().y - mover->height * 0.5f; }
    // Angle between the player's view (or its body's forward, flat) and the way to a point.
    float viewErrorDegrees(const Vec3& point) const {
        return angleBetweenDegrees(camera->forward(), point - camera->position());
    }
    // The vertical part is dropped because the body turns about the upright axis alone; a low or
    // high target would otherwise count as an error in facing.
    float facingErrorDegrees(const Vec3& point) const {
        Vec3 to = point - player->position();
        to.y = 0;
        return angleBetweenDegrees(player->forward(), to);
    }
};

TEST_F(ScenarioPlayerTest, GoToStandsOnTheFloorBesideASolidTargetFacingIt) {
    Object* table = nullptr;
    load("6", [&](Scene& s) { table = box(s, "Table", Vec3(3, 0.4f, 6), Vec3(1, 0.8f, 1)); });
    run(3);
    ASSERT_EQ(goTo("Table"), "");
    const Vec3 placed = player->position();
    Vec3 flat = table->position() - placed;
    flat.y = 0;
    EXPECT_LE(glm::length(flat), 1.5f);
    // The table is 1 m wide, so its side lies 0.5 m from its centre and the capsule's centre must
    // stay a further radius away. The 1e-3 absorbs rounding.
    EXPECT_GE(glm::length(flat), 0.5f + mover->radius - 1e-3f) << "clear of the table";
    EXPECT_LT(facingErrorDegrees(table->position()), 0.5f);
    run(10);
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_NEAR(feetY(), 0.0f, 0.05f);
    EXPECT_LT(glm::distance(player->position(), placed), 0.05f) << "nothing pushed the player away";
    EXPECT_LT(facingErrorDegrees(table->position()), 0.5f) << "the look does not snap back";
}

TEST_F(ScenarioPlayerTest, GoToPicksTheTargetsSideOfAWall) {
    load("6", [&](Scene& s) {
        box(s, "Wall", Vec3(0, 1.5f, 5.2f), Vec3(20, 3, 0.2f));
        box(s, "Chest", Vec3(0, 0.3f, 6.2f), Vec3(0.6f));
    });
    run(3);
    ASSERT_EQ(goTo("Chest"), "");
    // The wall is centred on z 5.2 and 0.2 thick, so its far face is at 5.3. Being one radius
    // beyond that, less 1 cm of tolerance, puts the whole capsule on the chest's side.
    EXPECT_GT(player->position().z, 5.3f + mover->radius - 0.01f);
}

TEST_F(ScenarioPlayerTest, GoToAndAimReportWhatStopsThem) {
    load("6", [&](Scene& s) { box(s, "Balloon", Vec3(0, 30, 0), Vec3(0.5f)); });
    run(3);
    const Vec3 before = player->position();
    EXPECT_NE(goTo("Balloon"), "") << "no floor in reach";
    // A failed goTo must leave the player exactly where it was, hence the comparison without
    // tolerance.
    EXPECT_EQ(player->position(), before);
    EXPECT_NE(goTo("Nobody"), "");
    EXPECT_NE(aimAt("Nobody"), "");
}

TEST_F(ScenarioPlayerTest, GoToPutsTheCapsuleIntoATriggerAndPhysicsReportsTheEntry) {
    load("6", [&](Scene& s) {
        trigger(s, "Bed", Vec3(-4, 0.6f, 3), Vec3(2, 1.2f, 2))->addComponent<HidingCam>();
        trigger(s, "Key", Vec3(4, 1.2f, -3), Vec3(0.3f));  // up on a shelf
    });
    run(3);
    ASSERT_EQ(goTo("Bed"), "");
    EXPECT_EQ(fpc->m_HidingPlace, nullptr) << "the entry comes with the next physics step";
    run(1);
    EXPECT_NE(fpc->m_HidingPlace, nullptr);
    ASSERT_EQ(goTo("Key"), "");
    run(1);
    EXPECT_TRUE(fpc->m_HasKey);
    run(5);
    EXPECT_NEAR(feetY(), 0.0f, 0.05f) << "standing on the floor under the shelf";
}

TEST_F(ScenarioPlayerTest, AimPointsTheScreenCentreAtTheTargetsCentreAndTheLookKeepsIt) {
    load("6", [&](Scene& s) {
        box(s, "High", Vec3(1, 4, 2), Vec3(0.2f));
        box(s, "Low", Vec3(-1, 0.1f, 1), Vec3(0.2f));
        box(s, "Behind", Vec3(0.5f, 1.6f, -3), Vec3(0.2f));
        // The collider sits off the object's origin: the aim goes for the collider.
        Object* shelf = s.createObject("Shelf");
        shelf->setLocalPosition(Vec3(3, 0, 3));
        // The object stands at (3, 0, 3), so this offset puts the collider's middle at (3, 1.5,
        // 3), the centre expected for Shelf below.
        shelf->addComponent<BoxCollider>()->center = Vec3(0, 1.5f, 0);
        pickItem(s, "Crate", Vec3(2, 0.1f, -1))->setTag("Pick");
    });
    run(3);
    struct Case {
        const char* target;
        Vec3 centre;
    };
    for (Case c :
         {Case{"High", Vec3(1, 4, 2)}, Case{"Low", Vec3(-1, 0.1f, 1)}, Case{"Behind", Vec3(0.5f, 1.6f, -3)},
          Case{"Shelf", Vec3(3, 1.5f, 3)}, Case{"tag:Pick", Vec3(2, 0.1f, -1)}}) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(aimAt(c.target), "");
        EXPECT_LT(viewErrorDegrees(c.centre), 0.5f);
        run(3);
        // The capsule settles by millimetres; a look snapping back would be tens of degrees off.
        EXPECT_LT(viewErrorDegrees(c.centre), 1.5f);
        EXPECT_NEAR(player->up().y, 1.0f, 1e-4f) << "the body stays upright";
    }
}

}  // namespace
}  // namespace hm::testing
