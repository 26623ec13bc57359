/*
 * Drives the player in and out of hiding places and checks what hiding changes: the active camera,
 * the on-screen controls, and which actions still work. The tests teleport the player into a bed's
 * trigger, run a few frames so that the entry is noticed, then call Hide and UnHide directly. The
 * place on offer is kept in m_HidingPlace, which both the offer and the way out depend on. The
 * last test builds its own scene, with a door and a carried crate, to show that those offers give
 * way while hidden.
 */
#include "tests/player/PlayerFixture.h"
#include "world/DoorContrScript.h"

namespace hm::testing {
namespace {

// A hiding place: a trigger named "Bed" with its camera as first child.
Object* bed(Scene& s, const Vec3& position) {
    // The trigger is 2 wide, so a bed at x = 5 covers x from 4 to 6.
    Object* o = PlayerFixture::trigger(s, "Bed", position, Vec3(2, 1.2f, 2));
    o->addComponent<HidingCam>();
    Object* view = s.createObject("HideCamera", o);
    view->setLocalPosition(Vec3(0, 0.3f, 0));
    view->addComponent<Camera>();
    return o;
}

class HidingTest : public PlayerFixture {
  protected:
    void loadBeds() {
        load("6", [this](Scene& s) {
            bedA = bed(s, Vec3(5, 0.6f, 0));
            bedB = bed(s, Vec3(6.5f, 0.6f, 0));  // overlaps A between x = 5.5 and 6
            bedFar = bed(s, Vec3(-8, 0.6f, 0));
        });
        // Gives the places their start-up frames, after which their cameras are off and the player
        // can be moved in.
        run(2);
    }
    HidingCam* camOf(Object* b) { return b->getComponent<HidingCam>(); }

    Object* bedA = nullptr;
    Object* bedB = nullptr;
    Object* bedFar = nullptr;
};

TEST_F(HidingTest, HidingHidesExactlySixControlsAndUnhidingShowsThemAgain) {
    loadBeds();
    // Each hiding camera was hidden by its place's start-up.
    EXPECT_FALSE(camOf(bedA)->hideCamera->activeSelf());
    // Inside A but short of B, which begins at x = 5.5, so the offer can come from A alone.
    teleport(Vec3(4.5f, 0, 0));
    run(2);
    ASSERT_EQ(fpc->m_HidingPlace, camOf(bedA));
    EXPECT_TRUE(ui->hideButton->activeSelf());

    engine.clock().setTimeScale(0);  // a window paused the game
    // Besides hiding, this call has to set the time scale back to 1, or the game would stay paused
    // behind the hidden view.
    fpc->Hide();
    EXPECT_EQ(engine.clock().timeScale(), 1.0f);
    EXPECT_TRUE(fpc->m_IsHidden);
    EXPECT_TRUE(camOf(bedA)->hideCamera->activeSelf());
    // In the order of playControls(): six controls go and the fifth stays. The test after UnHide
    // expects all seven again.
    const std::vector<bool> hiddenShown = {false, false, false, false, true, false, false};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(playControls()[i]->activeSelf(), hiddenShown[i]) << "control " << i + 1;
    EXPECT_TRUE(ui->unhideButton->activeSelf());
    EXPECT_FALSE(ui->hideButton->activeSelf());

    run(3);
    fpc->UnHide();
    EXPECT_FALSE(fpc->m_IsHidden);
    EXPECT_FALSE(camOf(bedA)->hideCamera->activeSelf());
    for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(playControls()[i]->activeSelf()) << "control " << i + 1;
    EXPECT_FALSE(ui->unhideButton->activeSelf());
    EXPECT_FALSE(ui->hideButton->activeSelf()) << "shown again only on the next entry";
}

TEST_F(HidingTest, HideAndUnhideDoNothingOutsideAHidingPlace) {
    loadBeds();
    fpc->Hide();
    EXPECT_FALSE(fpc->m_IsHidden);
    for (Object* control : playControls()) EXPECT_TRUE(control->activeSelf());
    EXPECT_FALSE(ui->unhideButton->activeSelf());
}

TEST_F(HidingTest, ASecondBedEnteredWhileTheFirstIsOfferedTakesOver) {
    loadBeds();
    teleport(Vec3(4.5f, 0, 0));
    run(2);
    ASSERT_EQ(fpc->m_HidingPlace, camOf(bedA));
    // The player is still inside A here, so no exit from A clears the way. B's entry alone must
    // replace the place on offer.
    teleport(Vec3(5.7f, 0, 0));  // inside both
    run(2);
    EXPECT_EQ(fpc->m_HidingPlace, camOf(bedB));
    fpc->Hide();
    EXPECT_TRUE(camOf(bedB)->hideCamera->activeSelf());
    EXPECT_FALSE(camOf(bedA)->hideCamera->activeSelf());
}

TEST_F(HidingTest, LeavingTheBedWhileHiddenKeepsUnhideWorking) {
    loadBeds();
    teleport(Vec3(4.5f, 0, 0));
    run(2);
    fpc->Hide();
    // The exit from the trigger arrives while hidden. If it cleared m_HidingPlace as an ordinary
    // exit does, UnHide would have no place to return from.
    teleport(Vec3(0, 0, 10));
    run(3);
    EXPECT_EQ(fpc->m_HidingPlace, camOf(bedA));
    EXPECT_TRUE(ui->unhideButton->activeSelf());
    fpc->UnHide();
    EXPECT_FALSE(fpc->m_IsHidden);
    for (Object* control : playControls()) EXPECT_TRUE(control->activeSelf());
    // Leaving while not hidden ends the offer.
    teleport(Vec3(4.5f, 0, 0));
    run(2);
    EXPECT_TRUE(ui->hideButton->activeSelf());
    teleport(Vec3(0, 0, 10));
    run(2);
    EXPECT_FALSE(ui->hideButton->activeSelf());
    EXPECT_EQ(fpc->m_HidingPlace, nullptr);
}

TEST_F(HidingTest, AHidingViewTurnsOnlyAfterItsFirstUseAndThenKeepsDrifting) {
    preferences().setFloat("Sensitivity", 10.0f);
    loadBeds();
    HidingCam* a = camOf(bedA);
    const Quat start = a->hideCamera->localRotation();
    engine.input().setAxis("Horizontal1", 1);
    run(5);
    // The angle of the turn between the two rotations, which stays near zero whatever axis it
    // would be about.
    EXPECT_LT(glm::angle(a->hideCamera->localRotation() * glm::inverse(start)), 1e-4f) << "unused: still";

    // The axis is released before the bed is used. Otherwise the view would already turn during
    // these frames and the 40 degrees measured below would not start from zero.
    engine.input().setAxis("Horizontal1", 0);
    teleport(Vec3(4.5f, 0, 0));
    run(2);
    fpc->Hide();
    EXPECT_FLOAT_EQ(a->sensitivity, 10.0f);
    fpc->UnHide();
    teleport(Vec3(0, 0, 10));
    run(2);
    // Out of the place, the look axis turns its view 10 degrees a frame, about the vertical only.
    engine.input().setAxis("Horizontal1", 1);
    run(4);
    const Vec3 f = a->hideCamera->localRotation() * kForward;
    // Four frames at sensitivity 10 with the axis at 1 give 40 degrees. The yaw is read from the
    // forward vector's x and z, and a y near zero shows that no pitch crept in.
    EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 40.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-5f);
    // The far bed was never used and has not moved.
    const Vec3 g = camOf(bedFar)->hideCamera->localRotation() * kForward;
    EXPECT_NEAR(g.x, 0.0f, 1e-5f);
}

TEST_F(HidingTest, HiddenThePlayerKeepsStillAndIsOfferedOnlyLeaving) {
    Object* crate = nullptr;
    DoorContrScript* door = nullptr;
    load("6", [&](Scene& s) {
        bedA = bed(s, Vec3(5, 0.6f, 0));
        crate = pickItem(s, "Crate", Vec3(4.5f, 0.1f, 2));
        Object* d = box(s, "Door", Vec3(4.5f, 1, 2.3f), Vec3(1, 2, 0.1f));
        d->setTag("Door");
        d->setLayer(layers::index("DoorMainLayer"));
        door = d->addComponent<DoorContrScript>();
    });
    run(2);
    // From here both the crate and the door behind it are within reach, so one position serves the
    // pick-up and the later aim at the door.
    teleport(Vec3(4.5f, 0, 0));
    run(2);
    ASSERT_EQ(aimAt("Crate"), "");
    run(1);
    ASSERT_TRUE(ui->pickButton->click());
    // Set by hand to put one more offer on screen, which hiding must remove and UnHide must bring
    // back.
    fpc->m_DonutCount = 2;
    ui->donutButton->setActive(true);
    run(2);
    fpc->Hide();
    ASSERT_TRUE(fpc->m_IsHidden);
    const Vec3 hiddenAt = player->position();

    // Walking, running and jumping keys all held: nobody leaves the bed.
    engine.input().setAxis("Vertical", 1);
    engine.input().setAxis("Horizontal", 1);
    fpc->RunButtonDown();
    engine.input().setButton("Jump", true);
    // Sixty frames are 1.2 s, long enough for walking or a jump to show clearly if either were
    // still obeyed.
    run(60);
    engine.input().setButton("Jump", false);
    EXPECT_LT(glm::distance(player->position(), hiddenAt), 0.01f);
    EXPECT_TRUE(fpc->m_IsHidden);

    // The player's own aim still rests on the door, but from under the bed only leaving is offered.
    ASSERT_EQ(aimAt("Door"), "");
    run(2);
    for (Object* offer : {ui->doorButton, ui->lockButton, &ui->pickButton->object(),
                          &ui->dropButton->object(), ui->donutButton, ui->hideButton})
        EXPECT_FALSE(offer->activeSelf()) << offer->name();
    EXPECT_TRUE(ui->unhideButton->activeSelf());
    fpc->ControlDoor();
    EXPECT_FALSE(door->isOpen) << "no door worked from the hidden view";
    // Press and release together make a whole throw, so still holding the crate afterwards means
    // that the gesture was refused.
    fpc->DropButtonDown();
    fpc->DropButtonUp();
    EXPECT_TRUE(fpc->m_IsHolding) << "nothing thrown from under the bed";

    // The axes and the run button are released before UnHide. If they were still held, the player
    // would walk off and the aim would leave the door before the offers are checked.
    engine.input().setAxis("Vertical", 0);
    engine.input().setAxis("Horizontal", 0);
    fpc->RunButtonUp();
    fpc->UnHide();
    run(2);
    EXPECT_TRUE(ui->donutButton->activeSelf()) << "carried things are offered again";
    EXPECT_TRUE(ui->dropButton->object().activeSelf());
    EXPECT_TRUE(ui->doorButton->activeSelf());
    EXPECT_EQ(crate->parent(), hands);
}

}  // namespace
}  // namespace hm::testing
