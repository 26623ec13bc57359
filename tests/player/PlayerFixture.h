/*
 * Provides the test base that builds a small playable level on the real engine, physics and audio,
 * and steps it in fixed frames. SetUp prepares globals and subsystems, then load() installs a
 * scene factory that runs build() followed by the test's own additions. The raw object pointers
 * are filled by build(), so they are null before the first load and are replaced by each later
 * one. Tests then alternate between changing state (teleport, aimAt, goTo, input) and running
 * frames, since game code reacts only while frames run or when its handlers are called.
 */
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GameValues.h"
#include "level_ui/SoundContr.h"
#include "level_ui/UIController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "player/FirstPersonController.h"
#include "player/HidingCam.h"
#include "player/ScenarioPlayer.h"

namespace hm::testing {

// A clip of silence with a name, long enough to be heard playing for a few frames.
inline SharedClip makeClip(const std::string& name, float seconds = 0.3f) {
    // The sample count follows from the clip's default rate and is cut to a whole number. Tests
    // later recognise a clip by its pointer, so each call gives a distinct one.
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(size_t(seconds * float(clip->sampleRate)), int16_t(0));
    return clip;
}

// The least level: a floor, the player (mover, audio source, controller, hands with the hold
// point as first child, camera, music), and a "Canvas" whose interface record points at real
// widgets. Every frame is exactly one 0.02 s physics step. Extra objects come from `extra`.
class PlayerFixture : public ::testing::Test {
  protected:
    // One physics step per frame turns times into frame counts: 1 s is 50 frames, and a wait may
    // end up to one frame late.
    static constexpr float kFrame = 0.02f;

    void SetUp() override {
        setPreferences(nullptr);
        preferences().setInt("1stTimeInGame", 1);  // as after the menu's first run
        CurrentControlType = 1;
        // A fixed seed makes random choices repeat from run to run.
        Random::global().seed(7);
        // The physics world is tied to this engine, so it must exist before load() and teleport()
        // are used.
        world = std::make_unique<PhysicsWorld>(engine);
        engine.addSubsystem(&audio);
        footsteps = {makeClip("step1"), makeClip("step2"), makeClip("step3"), makeClip("step4")};
    }
    void TearDown() override {
        // Members are destroyed in reverse order, audio before engine, so audio has to be detached
        // here while both are alive. The physics world is likewise released before the engine.
        engine.removeSubsystem(&audio);
        world.reset();
        setPreferences(nullptr);
        // Control type is a global, put back so that it does not leak into tests outside this
        // fixture.
        CurrentControlType = 0;
    }

    // Loads the level scene `level` ("1" to "15") built with the standard objects plus `extra`.
    void load(const std::string& level = "6", std::function<void(Scene&)> extra = {}) {
        // All level names lead to the same factory, so the levels differ only in how the game code
        // treats their number.
        engine.setBuildList(
            {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"});
        // The factory holds its own copy of `extra`, because the engine keeps it after load()
        // returns. Lambdas that capture a test's locals by reference still need those locals alive
        // whenever a scene is built.
        engine.setSceneFactory([this, extra](const std::string&, Scene& s, std::string&) {
            // The standard objects come first, so `extra` may already use player, fpc and ui.
            build(s);
            if (extra) extra(s);
            return true;
        });
        // A failed assertion leaves only load(), not the calling test, which would go on with
        // whatever pointers it has.
        ASSERT_TRUE(engine.loadSceneNow(level));
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame(kFrame);
    }
    // Runs frames until `done` holds (at most `limit`); the number of frames run.
    int runUntil(const std::function<bool()>& done, int limit) {
        // The condition is checked before each frame, so 0 means it held from the start. Reaching
        // the limit is not reported as a failure, so callers must check the outcome themselves.
        int n = 0;
        while (n < limit && !done()) {
            engine.runFrame(kFrame);
            ++n;
        }
        return n;
    }
    // Game time moves only with the frames run, so measured delays do not depend on the speed of
    // the machine.
    double now() { return engine.clock().gameTime(); }

  public:
    // Scene pieces for the tests' own objects.
    static Object* box(Scene& s, const std::string& name, const Vec3& position, const Vec3& size,
                       Object* parent = nullptr) {
        // The size goes to the collider and not to the object's scale, so offsets of children stay
        // in plain units. The position is local to the parent when one is given.
        Object* o = s.createObject(name, parent);
        o->setLocalPosition(position);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    static Object* trigger(Scene& s, const std::string& name, const Vec3& position, const Vec3& size) {
        Object* o = box(s, name, position, size);
        o->setLayer(layers::index("Triggers"));
        // A trigger reports overlaps without blocking, so the player can walk or be placed inside
        // it.
        o->getComponent<BoxCollider>()->isTrigger = true;
        return o;
    }
    // A loose item tagged "Pick" lying on the floor.
    static Object* pickItem(Scene& s, const std::string& name, const Vec3& position) {
        // A 0.2 cube, so a height of 0.1 rests it exactly on the floor, whose top is at 0. Its
        // body is not kinematic, so it can fall and be thrown.
        Object* o = box(s, name, position, Vec3(0.2f));
        o->setTag("Pick");
        o->setLayer(layers::index("Items"));
        o->addComponent<RigidBody>();
        return o;
    }

  protected:
    // Puts the player's feet at `feet` (outside a frame) and lets physics see it.
    void teleport(const Vec3& feet) {
        // The object's origin is 0.92 above the feet, the same offset build() uses for the start
        // position; the two must change together.
        player->setPosition(feet + Vec3(0, 0.92f, 0));
        world->syncTransforms();
    }
    std::string aimAt(const std::string& target) { return aim(engine, target); }
    // The qualifier is needed because this member has the same name and would otherwise call
    // itself.
    std::string goTo(const std::string& target) { return hm::goTo(engine, target); }

    // Degrees the player has turned right of +Z, and the camera's pitch upwards.
    float yawDegrees() const {
        Vec3 f = player->forward();
        // X comes first so that +Z gives 0 and +X gives 90. The result lies between -180 and 180,
        // so a turn past the back jumps in sign.
        return glm::degrees(std::atan2(f.x, f.z));
    }
    float pitchUpDegrees() const {
        Vec3 f = camera->forward();
        // Rounding can push the component slightly past 1, where asin gives no number; the clamp
        // prevents that. A y of 0.5 reads as 30 degrees.
        return glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f)));
    }

    // The order is fixed, control 1 at index 0, because tests look controls up by index. The list
    // reads the current ui, so take it again after each load.
    std::vector<Object*> playControls() const {
        return {ui->playControl1, ui->playControl2, ui->playControl3, ui->playControl4,
                ui->playControl5, ui->playControl6, ui->playControl7};
    }

    // Declared before audio and world so that it is destroyed after them.
    Engine engine;
    AudioSystem audio;
    std::unique_ptr<PhysicsWorld> world;

    // Shared with the controller by build(), so a test can compare what is played with what was
    // assigned.
    std::vector<SharedClip> footsteps;
    SharedClip jumpClip = makeClip("jump"), landClip = makeClip("land"), throwClip = makeClip("throw"),
               eatClip = makeClip("eat"), unlockClip = makeClip("unlock"), doorClip = makeClip("door"),
               caughtClip = makeClip("caught");

    // These point into the loaded scene and do not own anything; deleting or keeping them across a
    // load would be wrong.
    Object* player = nullptr;
    Object* hands = nullptr;
    Object* holdPoint = nullptr;
    Object* camera = nullptr;
    FirstPersonController* fpc = nullptr;
    CapsuleMover* mover = nullptr;
    AudioSource* playerAudio = nullptr;
    AudioSource* musicAudio = nullptr;
    UIController* ui = nullptr;
    Object* activationObject = nullptr;
    Object* deactivationTarget = nullptr;
    Object* finaleObject = nullptr;

  private:
    void build(Scene& s) {
        // One unit thick and centred at -0.5, which puts the walking surface at height 0, the
        // level that teleport() and the item positions count from.
        box(s, "Floor", Vec3(0, -0.5f, 0), Vec3(200, 1, 200))->setLayer(layers::index("Ground"));

        player = s.createObject("Player");
        player->setTag("Player");
        player->setLayer(layers::index("Player"));
        player->setLocalPosition(Vec3(0, 0.92f, 0));
        mover = player->addComponent<CapsuleMover>();
        playerAudio = player->addComponent<AudioSource>();
        fpc = player->addComponent<FirstPersonController>();
        hands = s.createObject("Hands", player);
        // Must stay the first child of the hands, as the class comment says, so add any further
        // child after it.
        holdPoint = s.createObject("HoldPoint", hands);
        holdPoint->setLocalPosition(Vec3(0.3f, 0.3f, 0.7f));
        camera = s.createObject("Camera", player);
        camera->setLocalPosition(Vec3(0, 0.7f, 0));
        camera->addComponent<Camera>()->isCurrent = true;
        Object* music = s.createObject("Music", player);
        musicAudio = music->addComponent<AudioSource>();
        auto* sound = music->addComponent<SoundContr>();
        sound->musicClip = makeClip("music", 2.0f);
        sound->catchClip = makeClip("chase", 2.0f);

        fpc->m_HoldPoint = holdPoint;
        fpc->m_FootstepSounds = footsteps;
        fpc->m_JumpSound = jumpClip;
        fpc->m_LandSound = landClip;
        fpc->m_ThrowSound = throwClip;
        fpc->m_EatSound = eatClip;
        fpc->m_UnlockSound = unlockClip;
        fpc->m_DoorSound = doorClip;
        fpc->m_CaughtSound = caughtClip;
        fpc->m_StepInterval = 5;
        // Left active on purpose of the start-up check: a test expects the running level to hide
        // it. The finale object below is instead made inactive here.
        activationObject = s.createObject("ActivationEffect");
        deactivationTarget = s.createObject("Machine");
        finaleObject = s.createObject("Finale");
        finaleObject->setActive(false);
        fpc->m_ActivationObject = activationObject;
        fpc->m_DeactivationTarget = deactivationTarget;
        fpc->m_FinaleObject = finaleObject;

        Object* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        ui = canvas->addComponent<UIController>();
        // These helpers only create children of the canvas; the object name is for lookup, while
        // the game reaches the widgets through the ui fields.
        auto slider = [&](const std::string& name) {
            return s.createObject(name, canvas)->addComponent<Slider>();
        };
        // What the level UI's own start hides is made hidden here.
        auto element = [&](const std::string& name, bool shown) {
            // Visibility is set before a button component is added, so hidden buttons get theirs
            // while already inactive.
            Object* o = s.createObject(name, canvas);
            o->setActive(shown);
            return o;
        };
        auto button = [&](const std::string& name, bool shown) {
            return element(name, shown)->addComponent<Button>();
        };
        ui->sensitivitySlider = slider("SensitivitySlider");
        ui->volumeSlider = slider("VolumeSlider");
        ui->musicVolumeSlider = slider("MusicVolumeSlider");
        ui->staminaSlider = slider("StaminaSlider");
        ui->staminaBar = element("StaminaBar", true);
        ui->throwPowerSlider = slider("ThrowPowerSlider");
        ui->optionsWindow = element("OptionsWindow", false);
        ui->tasksWindow = element("TasksWindow", false);
        ui->helpWindow = element("HelpWindow", false);
        ui->startPanel = element("StartPanel", true);
        ui->playControl1 = element("PlayControl1", true);
        ui->playControl2 = element("PlayControl2", true);
        ui->playControl3 = element("PlayControl3", true);
        ui->gameOverWindow = element("GameOverWindow", false);
        ui->winWindow = element("WinWindow", false);
        ui->itemNotice = element("ItemNotice", false);
        ui->donutButton = element("DonutButton", false);
        ui->keyNotice = element("KeyNotice", false);
        // This field holds the object and not the button component, hence the step back through
        // object(). pickButton and dropButton keep the component itself, which is why tests can
        // call click() on pickButton.
        ui->lockButton = &button("LockButton", false)->object();
        ui->hideButton = element("HideButton", false);
        ui->unhideButton = element("UnhideButton", false);
        ui->doorButton = &button("DoorButton", false)->object();
        ui->pickButton = button("PickButton", false);
        // Starts visible, unlike the other action buttons, so a test that finds it hidden knows
        // the game code did that.
        ui->dropButton = button("DropButton", true);
        ui->activateButton = element("ActivateButton", false);
        ui->deactivateButton = element("DeactivateButton", false);
        ui->playControl4 = element("PlayControl4", true);
        ui->playControl5 = element("PlayControl5", true);
        ui->playControl6 = element("PlayControl6", true);
        ui->playControl7 = element("PlayControl7", true);
        ui->donutCountText = s.createObject("DonutCount", canvas)->addComponent<TextLabel>();
    }
};

}  // namespace hm::testing
