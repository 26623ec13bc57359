/*
 * Drives audio sources through whole engine frames and checks when their sounds start, advance and
 * end. A recording device takes the place of a real one, so no sound is needed and the calls can
 * be read back from a log. The fixture loads a scene with a single source, and the tests then move
 * time on with frames(). Ends and positions follow from clip length and frame time, so both are
 * chosen to give easy sums.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

using namespace hm;

namespace {

// At 1000 samples a second, a clip of 0.25 s holds 250 samples. The constant level 8192 is a
// quarter of 16-bit full scale.
SharedClip makeClip(const std::string& name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = 1000;
    c->samples.assign(size_t(seconds * 1000), int16_t(8192));
    return c;
}

// Records what the device is asked to do.
struct RecordingDevice : AudioDevice {
    std::vector<std::string>* log;
    explicit RecordingDevice(std::vector<std::string>* l) : log(l) {}
    int next = 0;
    // Ids count up from 0 and are not reused, so "stop 0" in the log is the first voice started.
    int startVoice(const SharedClip& clip, float, bool, bool, const Vec3&, float, float, double) override {
        log->push_back("start " + clip->name);
        return next++;
    }
    void updateVoice(int, float, const Vec3&) override {}
    void stopVoice(int id) override { log->push_back("stop " + std::to_string(id)); }
    void setListener(const Vec3&, const Vec3&, const Vec3&) override {}
    void setPaused(bool p) override { log->push_back(p ? "pause" : "resume"); }
};

struct AudioSourceTest : ::testing::Test {
    Engine engine;
    // Declared before audio, so it is built before the device that writes to it and destroyed
    // after it.
    std::vector<std::string> deviceLog;
    AudioSystem audio{std::make_unique<RecordingDevice>(&deviceLog)};
    AudioSource* source = nullptr;
    void SetUp() override {
        engine.addSubsystem(&audio);
        engine.setBuildList({"S"});
        engine.setSceneFactory([this](const std::string&, Scene& s, std::string&) {
            source = s.createObject("speaker")->addComponent<AudioSource>();
            return true;
        });
        engine.loadSceneNow("S");
        // This frame passes before a test plays anything, so its 0.01 s does not show in the
        // source times checked later.
        engine.runFrame(0.01);
    }
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) engine.runFrame(dt);
    }
};

}  // namespace

TEST_F(AudioSourceTest, AClipEndsAfterItsLengthAndPlayRestartsIt) {
    source->clip = makeClip("music", 1.0f);
    source->play();
    EXPECT_TRUE(source->isPlaying());
    // Nine frames of 0.1 s reach 0.9 s of a 1 s clip; the tenth brings it to its end.
    frames(9);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.9, 1e-6);
    frames(1);
    EXPECT_FALSE(source->isPlaying());
    source->play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"start music", "stop 0", "start music"}));
}

TEST_F(AudioSourceTest, LoopingClipsWrapAndTimeScaleZeroDoesNotStopSound) {
    source->clip = makeClip("loop", 0.5f);
    source->loop = true;
    source->play();
    engine.clock().setTimeScale(0);
    // Seven frames make 0.7 s, which wraps once in a 0.5 s clip and leaves 0.2 s. Had the source
    // followed scaled time, it would still be at 0.
    frames(7);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2, 1e-6);
}

TEST_F(AudioSourceTest, OneShotsOverlayAndLeaveTheMainClipAlone) {
    source->clip = makeClip("music", 2.0f);
    source->play();
    source->playOneShot(makeClip("step", 0.25f));
    source->playOneShot(makeClip("step", 0.25f));
    EXPECT_EQ(source->oneShotCount(), 2u);
    // 0.3 s is past the end of both 0.25 s one-shots but well inside the 2 s main clip.
    frames(3);
    EXPECT_EQ(source->oneShotCount(), 0u);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip->name, "music");
}

TEST_F(AudioSourceTest, PausedSoundStandsStillAndHiddenSourcesStop) {
    source->clip = makeClip("music", 1.0f);
    source->play();
    audio.setPaused(true);
    // Two seconds of frames would end the 1 s clip if the pause did not hold it at 0.
    frames(20);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
    audio.setPaused(false);
    source->object().setActive(false);
    EXPECT_FALSE(source->isPlaying());
    source->object().setActive(true);
    source->play();
    EXPECT_TRUE(source->isPlaying());
}

TEST(AudioClipFieldTest, ClipFieldsNameClipsOfTheLibrary) {
    std::string error;
    SharedClip clip;
    EXPECT_FALSE(FieldTraits<SharedClip>::set(clip, std::string("no_such_clip"), error));
    EXPECT_NE(error.find("no_such_clip"), std::string::npos);
    // An empty name is accepted and means no clip, unlike an unknown one, which is refused and
    // named in the error.
    EXPECT_TRUE(FieldTraits<SharedClip>::set(clip, std::string(""), error));
    EXPECT_EQ(clip, nullptr);
}
