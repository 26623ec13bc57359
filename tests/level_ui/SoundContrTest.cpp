/*
 * Checks how a level's music switches between the calm clip and the chase clip. The player
 * controller asks for one of them in every frame, depending on whether the player is chased, and
 * SoundContr must start a clip only when it differs from the current one or has ended. The clips
 * are made in memory, and the tests follow the source's clip and playing time frame by frame.
 */
#include <gtest/gtest.h>

#include <memory>

#include "level_ui/SoundContr.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/Preferences.h"
#include "player/FirstPersonController.h"

namespace hm {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// At 1000 samples a second the length is easy to work out: 0.5 seconds give 500 samples, all of
// the same value, since only the timing matters here.
SharedClip makeClip(const std::string& name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = 1000;
    clip->samples.assign(size_t(seconds * 1000), int16_t(8192));
    return clip;
}

// A level's player with its music: the player controller asks for a clip every frame.
class SoundContrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setPreferences(nullptr);
        preferences().setInt("1stTimeInGame", 1);  // as after the menu's first run
        physics = std::make_unique<PhysicsWorld>(engine);
        engine.addSubsystem(&audio);
    }
    void TearDown() override {
        // The engine holds a plain pointer to audio, which is destroyed before it as the later
        // member, so the subsystem has to be taken out first.
        engine.removeSubsystem(&audio);
        physics.reset();
    }
    void load(float musicSeconds = 60, float chaseSeconds = 60) {
        engine.setBuildList({"3"});
        engine.setSceneFactory([=, this](const std::string&, Scene& s, std::string&) {
            Object* p = s.createObject("Player");
            p->setTag("Player");
            p->addComponent<AudioSource>();
            player = p->addComponent<FirstPersonController>();
            Object* speaker = s.createObject("Music", p);
            music = speaker->addComponent<AudioSource>();
            // With looping off the source stops at the end of a clip, so any restart seen in the
            // tests comes from a new request.
            music->loop = false;
            sound = speaker->addComponent<SoundContr>();
            sound->musicClip = makeClip("music", musicSeconds);
            sound->catchClip = makeClip("chase", chaseSeconds);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("3"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(kFrame);
    }

    Engine engine;
    std::unique_ptr<PhysicsWorld> physics;
    AudioSystem audio;
    FirstPersonController* player = nullptr;
    SoundContr* sound = nullptr;
    AudioSource* music = nullptr;
};

TEST_F(SoundContrTest, TheMusicPlaysAtTheMusicVolumeFromTheFirstFrame) {
    preferences().setFloat("Volume", 1.0f);
    preferences().setFloat("MusicVolume", 0.3f);
    load();
    EXPECT_EQ(sound->musicSource, music);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);  // the creation step's value, until the player starts
    frames(1);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip, sound->musicClip);
    EXPECT_FLOAT_EQ(music->volume, 0.3f);
}

TEST_F(SoundContrTest, EverySwitchStartsTheOtherClipFromItsBeginning) {
    load();
    frames(1);
    ASSERT_EQ(music->clip, sound->musicClip);
    frames(30);
    // Asked every frame, the current clip plays on.
    EXPECT_NEAR(music->time(), 30 * kFrame, 1e-6);

    // The chase is switched on through the controller's flag alone; its request in the next frame
    // changes the clip, whose time reads exactly 0 in that frame.
    player->m_IsChased = true;
    frames(1);
    EXPECT_EQ(music->clip, sound->catchClip);
    EXPECT_EQ(music->time(), 0.0);
    frames(20);
    EXPECT_NEAR(music->time(), 20 * kFrame, 1e-6);

    player->m_IsChased = false;
    frames(1);
    EXPECT_EQ(music->clip, sound->musicClip);
    EXPECT_EQ(music->time(), 0.0);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(SoundContrTest, AClipThatEndsStartsAgainOnTheNextRequest) {
    load(0.5f, 0.5f);
    frames(1);
    int restarts = 0;
    double last = music->time();
    // A clip of 0.5 seconds lasts about 30 frames, so 70 frames hold two restarts and end before a
    // third. A fall in the playing time marks each one, and the reading before it must lie within
    // two frames of the clip's end.
    for (int i = 0; i < 70; ++i) {
        frames(1);
        EXPECT_TRUE(music->isPlaying());
        if (music->time() < last) {
            ++restarts;
            EXPECT_EQ(music->time(), 0.0);
            EXPECT_GT(last, 0.5 - 2 * kFrame);
        }
        last = music->time();
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_FALSE(music->loop);
}

TEST_F(SoundContrTest, TheOperationsWorkWithoutThePlayerAsking) {
    load();
    // Switched off before its first frame, the controller never asks, so the source stays silent
    // until the test calls the operations itself.
    player->setEnabled(false);
    frames(1);
    EXPECT_FALSE(music->isPlaying());
    sound->PlayCatchSound();
    EXPECT_EQ(music->clip, sound->catchClip);
    EXPECT_TRUE(music->isPlaying());
    frames(5);
    // Asking again for the clip that is playing must not rewind it: the time stays at 5 frames.
    sound->PlayCatchSound();
    EXPECT_NEAR(music->time(), 5 * kFrame, 1e-6);
    sound->PlayMusicSound();
    EXPECT_EQ(music->clip, sound->musicClip);
    EXPECT_EQ(music->time(), 0.0);
}

}  // namespace
}  // namespace hm
