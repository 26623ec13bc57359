// Reading recipe files: what is reported for broken ones, following `base`, and the library's cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/SoundRecipes.h"
#include "platform/core/Log.h"

using namespace hm;

namespace {

// Five lines ending in a line break, so tests can append further clips directly. Line numbers
// expected from such joined texts depend on this count.
const char* kGoodClip = R"([tick]
length = 0.1
[[tick.layer]]
wave = "noise"
envelope = { attack = 0.0, decay = 0.05 }
)";

// Joins the errors one to a line, so that a failed check shows what the library really reported.
std::string allErrors(const SoundLibrary& library) {
    std::string text;
    for (const std::string& e : library.errors()) text += e + "\n";
    return text;
}

// Most tests here provoke errors on purpose, so logging to stderr is turned off while they run.
// The switch is not part of the fixture, so TearDown has to turn it on again for the tests that
// follow; it runs even when an ASSERT ends the body early.
class SoundRecipesTest : public ::testing::Test {
  protected:
    void SetUp() override { setLogToStderr(false); }
    void TearDown() override { setLogToStderr(true); }
};

TEST_F(SoundRecipesTest, ABrokenRecipeIsReportedWithItsLineAndWhatIsWrong) {
    struct Case {
        const char* what;
        const char* text;
        // Counted from 1. A wrong value is reported at its own line, something missing at the line
        // of what lacks it: the clip's header for 'length', the layer's header for 'pitch', the
        // filter's line for 'cutoff'.
        int line;
        // A part of the message is enough. An empty text matches any message, so the case that is
        // not TOML checks the line alone.
        const char* message;
    };
    const Case cases[] = {
        {"unknown waveform", "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"sinus\"\npitch = 440\n", 4,
         "unknown waveform 'sinus'"},
        {"missing length", "[a]\nloop = true\n[[a.layer]]\nwave = \"noise\"\n", 1, "missing 'length'"},
        {"length of the wrong type", "[a]\nlength = \"long\"\n[[a.layer]]\nwave = \"noise\"\n", 2,
         "'length' must be a number (seconds), not text"},
        {"loop of the wrong type", "[a]\nlength = 1.0\nloop = 1\n[[a.layer]]\nwave = \"noise\"\n", 3,
         "'loop' must be true or false"},
        {"a misspelt key",
         "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"noise\"\nenvelope = { atack = 0.1, decay = 0.2 }\n", 5,
         "unknown key 'atack' in envelope"},
        {"a value out of range", "[a]\nlength = 1.0\nsample_rate = 1000\n[[a.layer]]\nwave = \"noise\"\n", 3,
         "'sample_rate' must be from 8000 to 96000"},
        {"an unknown note name", "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"sine\"\npitch = \"H2\"\n", 5,
         "unknown note name 'H2'"},
        {"a layer without pitch", "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"saw\"\n", 3, "needs a 'pitch'"},
        {"a filter without cutoff",
         "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"noise\"\nfilter = { type = \"lowpass\" }\n", 5,
         "filter needs a 'cutoff'"},
        {"an unknown filter type",
         "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"noise\"\nfilter = { type = \"notch\", cutoff = 5 }\n", 5,
         "unknown filter type 'notch'"},
        {"a note that is not a number",
         "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"sine\"\nsequence = { tempo = 60, root = 220, notes = [0, "
         "\"x\"] }\n",
         5, "note 2 must be a semitone number"},
        {"pitch on noise", "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"noise\"\npitch = 300\n", 5,
         "'pitch' has no effect on noise"},
        {"no layers", "[a]\nlength = 1.0\n", 1, "the clip has no layers"},
        {"a layer after the end", "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"noise\"\nstart = 1.5\n", 5,
         "starts after the clip has ended"},
        {"a base that is not there", "[a]\nbase = \"b\"\n", 2, "'base' names 'b', which is not a clip"},
        {"bases that lead round in a circle", "[a]\nbase = \"b\"\n[b]\nbase = \"a\"\n", 4,
         "leads back to 'a'"},
        {"a chord of too many notes",
         "[a]\nlength = 1.0\n[[a.layer]]\nwave = \"sine\"\n"
         "sequence = { tempo = 60, root = 220, notes = [[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
         "15, 16]] }\n",
         5, "a chord has at most 16"},
        {"a clip that would stall start-up",
         "[a]\nlength = 60.0\n[[a.layer]]\nwave = \"saw\"\npitch = 100\nunison = 8\n"
         "repeat = { count = 500, spacing = 0.1 }\n",
         1, "would take too long"},
        {"not TOML at all", "[a]\nlength = \n", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new library for each case, so errors and clips from one cannot satisfy the checks of
        // the next.
        SoundLibrary library;
        EXPECT_FALSE(library.loadText(c.text, "broken.toml"));
        const std::string where = "broken.toml:" + std::to_string(c.line) + ": ";
        bool reported = false;
        for (const std::string& error : library.errors()) {
            // Place and message must be found in the same error. Further errors beside it are
            // allowed.
            reported = reported || (error.rfind(where, 0) == 0 && error.find(c.message) != std::string::npos);
        }
        EXPECT_TRUE(reported) << allErrors(library);
        // A text with an error in it adds no clips at all.
        EXPECT_EQ(library.size(), 0u);
    }
}

TEST_F(SoundRecipesTest, EveryProblemInTheFileIsListedInLineOrder) {
    SoundLibrary library;
    // The clip names run against the alphabet, so an order by name would put alpha first and fail.
    // Lines: kGoodClip fills 1 to 5, the break that opens the raw text leaves 6 empty, [zeta] is 7
    // and its bad length 8; [alpha] is 12 and its bad wave 15.
    EXPECT_FALSE(library.loadText(std::string(kGoodClip) + R"(
[zeta]
length = "x"
[[zeta.layer]]
wave = "noise"

[alpha]
length = 1.0
[[alpha.layer]]
wave = "wobble"
)",
                                  "many.toml"));
    // Fatal, because the next two checks index into the list.
    ASSERT_EQ(library.errors().size(), 2u) << allErrors(library);
    EXPECT_NE(library.errors()[0].find("many.toml:8: zeta:"), std::string::npos) << allErrors(library);
    // Layers are counted from 1 in messages.
    EXPECT_NE(library.errors()[1].find("many.toml:15: alpha, layer 1:"), std::string::npos)
        << allErrors(library);
}

TEST_F(SoundRecipesTest, AFailedLoadKeepsTheClipsThatWereThere) {
    SoundLibrary library;
    ASSERT_TRUE(library.loadText(kGoodClip));
    SharedClip tick = library.get("tick");
    ASSERT_NE(tick, nullptr);
    EXPECT_FALSE(library.loadText("[tick]\nlength = -1\n"));
    // Compares pointers, so the clip must be the very one handed out before, not an equal one
    // rendered again.
    EXPECT_EQ(library.get("tick"), tick);
    EXPECT_FALSE(library.errors().empty());
}

TEST_F(SoundRecipesTest, AMissingFileIsReportedByName) {
    SoundLibrary library;
    const std::string path = std::string(HM_SOURCE_DIR) + "/content/no_such_sounds.toml";
    EXPECT_FALSE(library.loadFile(path));
    // One problem gives one error, and the path in it tells the user which file was looked for.
    ASSERT_EQ(library.errors().size(), 1u);
    EXPECT_NE(library.errors().front().find(path), std::string::npos);
}

// Follows a chain of two steps: tack builds on tock, which builds on tick. What a clip gives
// itself wins, and the rest comes from its base.
TEST_F(SoundRecipesTest, AClipBuiltOnAnotherTakesItsLayersAndReplacesWhatItGives) {
    SoundLibrary library;
    ASSERT_TRUE(library.loadText(std::string(kGoodClip) + R"(
[tock]
base = "tick"
seed = 7
transpose = 2

[tack]
base = "tock"
length = 0.2
[[tack.layer]]
wave = "sine"
pitch = 500
)")) << allErrors(library);
    const SoundRecipe* tick = library.recipe("tick");
    const SoundRecipe* tock = library.recipe("tock");
    const SoundRecipe* tack = library.recipe("tack");
    ASSERT_TRUE(tick && tock && tack);
    // tock gives no layers or length, so both come from tick unchanged.
    EXPECT_EQ(tock->layers, tick->layers);
    EXPECT_FLOAT_EQ(tock->length, tick->length);
    EXPECT_EQ(tock->seed, 7u);
    EXPECT_FLOAT_EQ(tock->transpose, 2.0f);
    // Neither tack nor tick sets this seed; it reaches tack from tock, so values that a base has
    // replaced are passed on as well.
    EXPECT_EQ(tack->seed, 7u);
    EXPECT_FLOAT_EQ(tack->length, 0.2f);
    // Layers are replaced as a whole: tack has just its own sine layer, not tick's noise with the
    // sine added.
    ASSERT_EQ(tack->layers.size(), 1u);
    EXPECT_EQ(tack->layers[0].wave, Waveform::Sine);
    // The rendered clip carries its own name, not that of the base it was built on.
    EXPECT_EQ(library.get("tock")->name, "tock");
}

TEST_F(SoundRecipesTest, ReloadingKeepsUnchangedClipsAndRendersChangedOnes) {
    SoundLibrary library;
    const std::string other = "[hum]\nlength = 0.2\n[[hum.layer]]\nwave = \"sine\"\npitch = 100\n";
    ASSERT_TRUE(library.loadText(std::string(kGoodClip) + other));
    // Holding both clips across the reloads keeps the old objects alive, so the pointers and
    // samples can be compared with the new ones.
    SharedClip tick = library.get("tick");
    SharedClip hum = library.get("hum");

    ASSERT_TRUE(library.loadText(std::string(kGoodClip) +
                                 "[hum]\nlength = 0.2\n[[hum.layer]]\nwave = \"sine\"\npitch = 200\n"));
    EXPECT_EQ(library.get("tick"), tick);  // same recipe: the very same samples
    EXPECT_NE(library.get("hum"), hum);
    // Different pointers would also result from rendering the same recipe twice, so the samples
    // are compared too: the pitch went from 100 to 200 and must be heard.
    EXPECT_FALSE(library.get("hum")->samples == hum->samples);

    // A successful load replaces the whole set instead of adding to it, unlike the failed load
    // tested above, which changes nothing.
    ASSERT_TRUE(library.loadText(kGoodClip));
    EXPECT_EQ(library.get("hum"), nullptr);  // dropped from the file, dropped from the library
    EXPECT_EQ(library.names(), std::vector<std::string>{"tick"});
    EXPECT_FALSE(hum->samples.empty());  // while a holder keeps it alive
}

}  // namespace
