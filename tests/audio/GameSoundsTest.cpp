// The game's own clips, rendered from content/sounds.toml.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "platform/audio/SoundRecipes.h"
#include "tests/audio/SignalMeasures.h"

using namespace hm;
using namespace hm::test;

namespace {

const std::string kSoundsFile = std::string(HM_SOURCE_DIR) + "/content/sounds.toml";

// The game's file is loaded once and shared by the tests of this suite. A test that needs another
// load must use a SoundLibrary of its own, as the one that renders again does, or it would change
// what later tests see.
class GameSoundsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        library_ = new SoundLibrary;
        // The result is only stored here; SetUp turns it into a failure of each test, with the
        // message to go with it.
        loaded_ = library_->loadFile(kSoundsFile);
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a
        // loaded library. The empty check is needed because front() on an empty vector is
        // undefined.
        ASSERT_TRUE(loaded_) << (library_->errors().empty() ? "" : library_->errors().front());
    }

    static SoundLibrary* library_;
    static bool loaded_;
};

SoundLibrary* GameSoundsTest::library_ = nullptr;
bool GameSoundsTest::loaded_ = false;

struct ExpectedClip {
    const char* name;
    // Both limits are inclusive.
    float shortest;  // seconds
    float longest;
    bool loops;
};

// The names other code plays; effects are kept short so they never drag behind what caused them.
constexpr ExpectedClip kExpected[] = {
    {"footstep_wood_1", 0.05f, 1.0f, false},
    {"footstep_wood_2", 0.05f, 1.0f, false},
    {"footstep_wood_3", 0.05f, 1.0f, false},
    {"footstep_wood_4", 0.05f, 1.0f, false},
    {"jump", 0.05f, 1.0f, false},
    {"land", 0.05f, 1.0f, false},
    {"enemy_footstep_1", 0.05f, 1.5f, false},
    {"enemy_footstep_2", 0.05f, 1.5f, false},
    {"door_open", 0.3f, 3.0f, false},
    {"door_close", 0.2f, 3.0f, false},
    {"unlock", 0.05f, 2.0f, false},
    {"padlock_drop", 0.2f, 3.0f, false},
    {"throw", 0.1f, 2.0f, false},
    {"pick", 0.05f, 1.0f, false},
    {"eat", 0.2f, 3.0f, false},
    {"glass_break", 0.5f, 4.0f, false},
    {"caught", 1.0f, 6.0f, false},
    {"item_found", 0.2f, 3.0f, false},
    {"win", 0.5f, 4.0f, false},
    {"button", 0.02f, 0.5f, false},
    {"enemy_growl", 0.5f, 4.0f, false},
    {"menu_music", 16.0f, 24.0f, true},
    {"level_music", 20.0f, 30.0f, true},
    {"chase_music", 8.0f, 16.0f, true},
};

TEST_F(GameSoundsTest, EveryClipTheGamePlaysIsThereWithItsLengthAndLoopFlag) {
    for (const ExpectedClip& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        SharedClip clip = library_->get(expected.name);
        // Fatal, because the lines below dereference the clip. One missing name therefore ends the
        // test before the rest of the table is checked.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, expected.name);
        EXPECT_GE(clip->lengthSeconds(), expected.shortest);
        EXPECT_LE(clip->lengthSeconds(), expected.longest);
        EXPECT_EQ(clip->loops, expected.loops);
    }
}

// Walks the library's own names instead of kExpected, so a clip added to the file is covered
// without touching the table.
TEST_F(GameSoundsTest, EveryClipIsAudibleUnclippedAndAsLongAsItsRecipe) {
    for (const std::string& name : library_->names()) {
        SCOPED_TRACE(name);
        SharedClip clip = library_->get(name);
        const SoundRecipe* recipe = library_->recipe(name);
        ASSERT_NE(recipe, nullptr);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->sampleRate, recipe->sampleRate);
        // For example, 0.5 s at 8000 samples a second should give 4000 frames. One frame either
        // way is allowed for rounding.
        const double expectedFrames = double(recipe->length) * recipe->sampleRate;
        EXPECT_NEAR(double(clip->frameCount()), expectedFrames, 1.0);

        // Samples are measured on a scale of -1 to 1, so a peak of at most 0.99 stays short of
        // full scale. The RMS floor of 0.01 is 40 dB below it.
        EXPECT_LE(peak(floats(*clip)), 0.99f);
        EXPECT_GT(rms(floats(*clip)), 0.01);
        // Loops are exempt, since their last sample runs on into the first instead of into
        // silence; the next test checks that join.
        if (!clip->loops) {
            // A one-shot ends at rest, so cutting it off at its end never clicks.
            EXPECT_LT(std::abs(clip->sample(clip->samples.size() - 1)), 1e-3f);
        }
    }
}

TEST_F(GameSoundsTest, MusicLoopsJoinWithoutAClick) {
    for (const char* name : {"menu_music", "level_music", "chase_music"}) {
        SCOPED_TRACE(name);
        SharedClip clip = library_->get(name);
        ASSERT_NE(clip, nullptr);
        // The step from the last sample to the first may be at most 1.5 times a typical large step
        // nearby: where that is 0.02, the join may jump by 0.03.
        EXPECT_LE(joinStepRatio(*clip), 1.5);
    }
}

TEST_F(GameSoundsTest, RenderingTheFileAgainGivesTheSameSamples) {
    SoundLibrary again;
    ASSERT_TRUE(again.loadFile(kSoundsFile));
    // Fatal, so that a name found on one side only stops the test before the loop dereferences its
    // clip.
    ASSERT_EQ(again.names(), library_->names());
    for (const std::string& name : library_->names()) {
        SCOPED_TRACE(name);
        // The comparison is exact, sample by sample. Wrapping it in EXPECT_TRUE keeps a failure
        // from printing the sample vectors.
        EXPECT_TRUE(again.get(name)->samples == library_->get(name)->samples);
    }
}

TEST_F(GameSoundsTest, TheFootstepVariantsDifferFromEachOther) {
    const char* names[] = {"footstep_wood_1", "footstep_wood_2",  "footstep_wood_3",
                           "footstep_wood_4", "enemy_footstep_1", "enemy_footstep_2"};
    for (std::size_t a = 0; a < std::size(names); ++a) {
        // Starting at a + 1 visits each pair once and never compares a clip with itself: six names
        // give 15 pairs.
        for (std::size_t b = a + 1; b < std::size(names); ++b) {
            SCOPED_TRACE(std::string(names[a]) + " / " + names[b]);
            EXPECT_FALSE(library_->get(names[a])->samples == library_->get(names[b])->samples);
        }
    }
}

}  // namespace
