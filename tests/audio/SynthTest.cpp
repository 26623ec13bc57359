// What the synthesizer makes of small recipes: levels, filters, pitches, envelopes, hits, sequences, loops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/SoundRecipes.h"
#include "platform/audio/Synth.h"
#include "tests/audio/SignalMeasures.h"

using namespace hm;
using namespace hm::test;

namespace {

// A parse problem is recorded as a non-fatal failure that quotes the first error, and an empty
// result falls back to a default SoundRecipe, since calling front() on an empty vector is
// undefined. The calling test therefore runs on and may add follow-on failures after the real one.
SoundRecipe parseOne(const std::string& text) {
    std::vector<SoundRecipe> recipes;
    std::vector<std::string> errors;
    const bool ok = parseSoundRecipes(text, "test.toml", recipes, errors);
    EXPECT_TRUE(ok) << (errors.empty() ? std::string() : errors.front());
    return recipes.empty() ? SoundRecipe{} : recipes.front();
}

// Each call makes its own Synth, so two renders share no synthesizer object; the test for
// identical samples relies on this.
AudioClip render(const std::string& text) {
    Synth synth;
    return synth.render(parseOne(text));
}

double decibels(double level, double reference) {
    return 20.0 * std::log10(level / reference);
}

// Times where the sound rises out of quiet, in seconds.
std::vector<double> onsets(const AudioClip& clip, float threshold) {
    std::vector<double> found;
    // A sine dips below the threshold around its zero crossings, so a new onset counts only after
    // more than 20 ms without a loud sample, 882 frames at 44100 Hz. Hits with a shorter silence
    // between them merge into one.
    const std::size_t quietFrames = std::size_t(0.02 * clip.sampleRate);
    std::size_t lastLoud = 0;
    bool any = false;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        if (std::abs(clip.sample(i)) < threshold) continue;
        // `any` lets the first loud sample through: lastLoud starts at 0, so without the flag a
        // sound beginning within the first 20 ms would not be counted. The unsigned difference
        // cannot wrap, because lastLoud is never ahead of i.
        if (!any || i - lastLoud > quietFrames) found.push_back(double(i) / clip.sampleRate);
        lastLoud = i;
        any = true;
    }
    return found;
}

TEST(SynthTest, NormalisesToThePeakAskedForAndNeverPastTheLimit) {
    struct Case {
        const char* peakLine;
        float expected;
    };
    // The empty row leaves the key out of the recipe and so pins the default peak, 0.9.
    const Case cases[] = {{"peak = 0.5", 0.5f}, {"peak = 0.99", 0.99f}, {"", 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peakLine);
        // Three loud layers that would sum far past full scale.
        const AudioClip clip = render(std::string("[a]\nlength = 0.5\n") + c.peakLine + R"(
[[a.layer]]
wave = "saw"
pitch = 110
volume = 16
[[a.layer]]
wave = "square"
pitch = 165
volume = 16
[[a.layer]]
wave = "noise"
volume = 16
drive = 4
)");
        EXPECT_NEAR(peak(floats(clip)), c.expected, 1.0f / kPcmFullScale);  // to one 16-bit step
        EXPECT_LE(peak(floats(clip)), kMaxClipPeak);
    }
}

TEST(SynthTest, FiltersKeepTheirBandAndCutTheRest) {
    struct Case {
        const char* filter;
        double keptHz;
        double cutHz;
        // A lower bound on the gap between the two tones, not the filter's exact response.
        double leastCutDecibels;
    };
    // The lowpass and highpass rows measure the cut tone three octaves beyond the cutoff (500 to
    // 4000, 2000 to 250). A one-pole slope of 6 dB per octave gives about 18 dB there, so it
    // passes the bound of 12 but could not pass the 30 asked of the steeper types. Bandpass and
    // chained filters appear twice, once for each side, so that both edges have to work.
    const Case cases[] = {
        {R"({ type = "lowpass", cutoff = 500 })", 250, 4000, 30},
        {R"({ type = "highpass", cutoff = 2000 })", 4000, 250, 30},
        {R"({ type = "bandpass", cutoff = 1000, q = 4 })", 1000, 4000, 15},
        {R"({ type = "bandpass", cutoff = 1000, q = 4 })", 1000, 250, 15},
        {R"({ type = "onepole_lowpass", cutoff = 500 })", 250, 4000, 12},
        {R"({ type = "onepole_highpass", cutoff = 2000 })", 4000, 250, 12},
        {R"([{ type = "highpass", cutoff = 600 }, { type = "lowpass", cutoff = 1500 }])", 1000, 250, 10},
        {R"([{ type = "highpass", cutoff = 600 }, { type = "lowpass", cutoff = 1500 }])", 1000, 4000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::string text = "[a]\nlength = 1.0\n";
        // All three tones sit in one clip, so the gain that normalises it is common to both
        // measured levels and drops out of their ratio.
        for (int hz : {250, 1000, 4000}) {
            text += "[[a.layer]]\nwave = \"sine\"\npitch = " + std::to_string(hz) + "\nfilter = " + c.filter +
                    "\n";
        }
        const AudioClip clip = render(text);
        const double kept = toneLevel(clip, c.keptHz, 0.2, 0.9);
        const double cut = toneLevel(clip, c.cutHz, 0.2, 0.9);
        EXPECT_GT(decibels(kept, cut), c.leastCutDecibels);
    }
}

TEST(SynthTest, AFilterSweepMovesTheCutoff) {
    const AudioClip clip = render(R"(
[a]
length = 1.0
[[a.layer]]
wave = "sine"
pitch = 3000
filter = { type = "lowpass", cutoff = 300, to = 12000, time = 0.8 }
)");
    // The early window catches the cutoff near its start of 300 Hz, far below the 3000 Hz tone.
    // The late one begins after the 0.8 s sweep has ended, with the cutoff at 12000 Hz, two
    // octaves above the tone.
    EXPECT_GT(decibels(toneLevel(clip, 3000, 0.85, 0.95), toneLevel(clip, 3000, 0.02, 0.1)), 20);
}

TEST(SynthTest, PitchesComeOutAtTheirFrequency) {
    struct Case {
        const char* lines;
        double hz;
    };
    const Case cases[] = {
        {"pitch = 440", 440.0},
        {"pitch = \"A4\"", 440.0},
        {"pitch = \"C#3\"", 138.591},
        {"pitch = \"Eb2\"", 77.782},
    };
    for (const char* wave : {"sine", "triangle", "saw"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wave) + ": " + c.lines);
            const AudioClip clip = render(std::string("[a]\nlength = 1.0\n[[a.layer]]\nwave = \"") + wave +
                                          "\"\n" + c.lines + "\n");
            // Half a percent is far less than a semitone (about 6 percent), so a note name read
            // one step off fails. At 440 Hz the allowance is 2.2 Hz.
            EXPECT_NEAR(pitchHz(clip, 0.1, 0.9), c.hz, c.hz * 0.005);
        }
    }
}

TEST(SynthTest, TransposeAndSweepMovePitch) {
    const AudioClip transposed =
        render("[a]\nlength = 1.0\ntranspose = 12\n[[a.layer]]\nwave = \"sine\"\npitch = 220\n");
    // Transpose counts in semitones: 12 of them double 220 Hz to 440 Hz.
    EXPECT_NEAR(pitchHz(transposed, 0.1, 0.9), 440.0, 2.0);

    const AudioClip swept = render(R"(
[a]
length = 1.0
[[a.layer]]
wave = "sine"
pitch = 200
sweep = { to = 800, time = 0.5 }
)");
    // The window is centred on 0.01 s, a fiftieth of the sweep. The sweep spans two octaves, so
    // the pitch there is 200 * 2^(2 * 0.02), about 205.6 Hz.
    EXPECT_NEAR(pitchHz(swept, 0.0, 0.02), 205.6, 8.0);
    EXPECT_NEAR(pitchHz(swept, 0.24, 0.26), 400.0, 20.0);  // halfway in time is halfway in octaves
    // Once the sweep's 0.5 s are over, the pitch must stay at the target.
    EXPECT_NEAR(pitchHz(swept, 0.6, 0.9), 800.0, 4.0);
}

TEST(SynthTest, AnExpEnvelopeFallsSixtyDecibelsOverItsDecay) {
    const AudioClip clip = render(R"(
[a]
length = 0.5
[[a.layer]]
wave = "sine"
pitch = 1000
envelope = { attack = 0.0, decay = 0.3 }
)");
    // Sixty decibels in 0.3 s is 200 dB per second, so the level is 30 dB down at 0.15 s and 50 dB
    // down at 0.25 s. This reference window itself falls 2 dB across its 10 ms and averages about
    // 1 dB under the true start, so the measured gaps are nearer 29 and 49, within the 1.5 dB
    // allowed.
    const double start = rmsSeconds(clip, 0.0, 0.01);
    EXPECT_NEAR(decibels(rmsSeconds(clip, 0.145, 0.155), start), -30.0, 1.5);
    EXPECT_NEAR(decibels(rmsSeconds(clip, 0.245, 0.255), start), -50.0, 1.5);
    // The layer's length defaults to the envelope's: nothing after it.
    EXPECT_LT(rmsSeconds(clip, 0.31, 0.5), 1e-6);
}

TEST(SynthTest, AnAdsrEnvelopeRisesHoldsItsSustainAndReleasesByTheEndOfTheNote) {
    const AudioClip clip = render(R"(
[a]
length = 1.2
[[a.layer]]
wave = "sine"
pitch = 1000
length = 1.0
envelope = { attack = 0.1, decay = 0.1, sustain = 0.5, release = 0.2 }
)");
    // The attack ends at 0.1 s, so this window straddles the envelope's highest point. The other
    // levels are taken relative to it because normalising sets the absolute ones.
    const double top = rmsSeconds(clip, 0.095, 0.105);
    EXPECT_LT(rmsSeconds(clip, 0.0, 0.01), 0.1 * top);
    EXPECT_NEAR(rmsSeconds(clip, 0.4, 0.6) / top, 0.5, 0.03);
    // The release fits inside the note's length: it runs from 0.8 s to 1.0 s, and halfway through
    // it the sustain of 0.5 has dropped to 0.25.
    EXPECT_NEAR(rmsSeconds(clip, 0.895, 0.905) / top, 0.25, 0.03);  // halfway through the release
    EXPECT_LT(rmsSeconds(clip, 1.0, 1.2), 1e-6);

    // A note longer than its clip holds until the clip's end, where it fades rather than stops.
    const AudioClip cut = render(R"(
[a]
length = 1.0
[[a.layer]]
wave = "sine"
pitch = 1000
length = 3.0
envelope = { attack = 0.0, sustain = 1.0, release = 1.5 }
)");
    // The release would start at 1.5 s, beyond the 1 s clip, so the sustain must still be at full
    // level here. The window stops at 0.95 s to stay clear of the closing fade.
    EXPECT_NEAR(rmsSeconds(cut, 0.85, 0.95) / rmsSeconds(cut, 0.05, 0.15), 1.0, 0.01);
    EXPECT_LT(std::abs(cut.sample(cut.samples.size() - 1)), 1e-3f);
}

TEST(SynthTest, RepeatedHitsFollowTheirSpacingAndFalloff) {
    struct Case {
        const char* repeat;
        std::vector<double> times;
    };
    // With spacing_scale each gap is half the one before: 0.2, 0.1, 0.05. The last gap is still
    // long enough for onsets: the third hit starts near 0.9 * 0.25 = 0.225 and falls below 0.01 in
    // about 18 ms, leaving some 32 ms of quiet.
    const Case cases[] = {
        {"{ count = 4, spacing = 0.2, falloff = 0.5 }", {0.1, 0.3, 0.5, 0.7}},
        {"{ count = 4, spacing = 0.2, spacing_scale = 0.5, falloff = 0.5 }", {0.1, 0.3, 0.4, 0.45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        const AudioClip clip = render(std::string(R"(
[a]
length = 1.0
[[a.layer]]
wave = "sine"
pitch = 2000
start = 0.1
envelope = { attack = 0.0, decay = 0.04 }
repeat = )") + c.repeat + "\n");
        const std::vector<double> found = onsets(clip, 0.01f);
        // Fatal on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(found.size(), c.times.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i], c.times[i], 0.001);
            if (i == 0) continue;
            // The 400 frames are about 9 ms, enough to hold a hit's peak and too short to reach
            // the next hit. The literal 44100 ties this to the default sample rate, as the recipe
            // sets none.
            const double previous =
                peak(floats(clip, std::size_t(c.times[i - 1] * 44100), std::size_t(c.times[i - 1] * 44100) + 400));
            const double now =
                peak(floats(clip, std::size_t(c.times[i] * 44100), std::size_t(c.times[i] * 44100) + 400));
            EXPECT_NEAR(now / previous, 0.5, 0.03);
        }
    }
}

TEST(SynthTest, LayersSharingARepeatHitTogetherAndTheSeedMovesThem) {
    // Each pitch is rendered in a clip of its own, since hits that coincide in a mix would show up
    // as single onsets. Equal times for the two pitches then mean that the jitter does not depend
    // on the layer's pitch.
    auto layerAlone = [](int hz, int seed) {
        return render("[a]\nlength = 1.5\nseed = " + std::to_string(seed) +
                      "\n[[a.layer]]\nwave = \"sine\"\npitch = " + std::to_string(hz) +
                      "\nenvelope = { attack = 0.0, decay = 0.03 }\n"
                      "repeat = { count = 6, spacing = 0.2, jitter = 1.0 }\n");
    };
    const std::vector<double> low = onsets(layerAlone(700, 5), 0.01f);
    const std::vector<double> high = onsets(layerAlone(2500, 5), 0.01f);
    ASSERT_EQ(low.size(), 6u);
    ASSERT_EQ(high.size(), 6u);
    for (std::size_t i = 0; i < low.size(); ++i) EXPECT_NEAR(low[i], high[i], 0.001);

    const std::vector<double> reseeded = onsets(layerAlone(700, 6), 0.01f);
    ASSERT_EQ(reseeded.size(), 6u);
    double moved = 0.0;
    for (std::size_t i = 0; i < low.size(); ++i) moved += std::abs(low[i] - reseeded[i]);
    // Summed over the six hits, so that some may land close to their old places as long as the
    // pattern as a whole has changed.
    EXPECT_GT(moved, 0.02);
}

TEST(SynthTest, ASequencePlaysItsNotesChordsAndRestsOnTheBeat) {
    const std::string steps = R"(
[[a.layer]]
wave = "sine"
envelope = { attack = 0.01, decay = 0.0, sustain = 1.0, release = 0.02 }
)";
    const AudioClip once =
        render("[a]\nlength = 4.0\n" + steps +
               "sequence = { tempo = 120, root = \"A3\", gate = 0.8, notes = [0, 12, [], 7] }\n");
    // At 120 beats a minute each entry takes 0.5 s, and the gate of 0.8 keeps it sounding for 0.4
    // s. Notes are semitones above A3 (220 Hz): 0 gives 220, 12 gives 440, the empty list is a
    // rest at 1.0 s, and 7 gives 329.63 at 1.5 s.
    EXPECT_NEAR(pitchHz(once, 0.05, 0.35), 220.0, 1.5);
    EXPECT_NEAR(pitchHz(once, 0.55, 0.85), 440.0, 3.0);
    EXPECT_LT(rmsSeconds(once, 1.05, 1.45), 1e-6);
    EXPECT_NEAR(pitchHz(once, 1.55, 1.85), 329.63, 2.5);
    EXPECT_LT(rmsSeconds(once, 2.05, 4.0), 1e-6);  // played once

    const AudioClip cycled = render("[a]\nlength = 4.0\n" + steps +
                                    "sequence = { tempo = 120, root = \"A3\", gate = 0.8, cycle = true, "
                                    "notes = [0, 12, [], 7] }\n");
    // The four entries last 2 s, so the second pass starts at 2.0 s and its last note at 3.5 s.
    EXPECT_NEAR(pitchHz(cycled, 2.05, 2.35), 220.0, 1.5);
    EXPECT_NEAR(pitchHz(cycled, 3.55, 3.85), 329.63, 2.5);

    const AudioClip chord = render("[a]\nlength = 1.0\n" + steps +
                                   "sequence = { tempo = 60, root = \"C4\", notes = [[0, 4, 7]] }\n");
    const double c = toneLevel(chord, 261.63, 0.1, 0.9);
    for (double hz : {329.63, 392.0}) EXPECT_NEAR(toneLevel(chord, hz, 0.1, 0.9) / c, 1.0, 0.05);
    // No chord note lies at 300 Hz, which shows that the levels above belong to separate tones and
    // not to a broad smear of sound.
    EXPECT_LT(toneLevel(chord, 300.0, 0.1, 0.9), 0.05 * c);
}

TEST(SynthTest, LoopsJoinWithoutAClick) {
    struct Case {
        const char* what;
        const char* layers;
    };
    // Each of these would step at the join if rendered straight: the drone ends part-way through a cycle,
    // the note rings past the end, the wobbles and the filter's state differ between end and start.
    // Two voices of a unison start at seeded phases, so those drones are away from zero at the join.
    const Case cases[] = {
        {"a drone between whole cycles", R"(
[[a.layer]]
wave = "sine"
pitch = 101.3
)"},
        {"a note ringing past the end", R"(
[[a.layer]]
wave = "triangle"
envelope = { attack = 0.01, decay = 4.0 }
sequence = { tempo = 60, root = "E3", notes = [[], [], 0] }
)"},
        {"a filtered drone", R"(
[[a.layer]]
wave = "sine"
pitch = 101.3
unison = 2
filter = { type = "lowpass", cutoff = 300 }
)"},
        {"noise through a resonant band", R"(
[[a.layer]]
wave = "noise"
filter = { type = "bandpass", cutoff = 500, q = 8 }
)"},
        {"a steady tremolo at an odd rate", R"(
[[a.layer]]
wave = "sine"
pitch = 200
unison = 2
tremolo = { rate = 1.37, depth = 1.0 }
)"},
        {"a wandering tremolo", R"(
[[a.layer]]
wave = "sine"
pitch = 200
unison = 2
tremolo = { rate = 2.3, depth = 1.0, wander = true }
)"},
        {"a wandering vibrato on a filtered saw", R"(
[[a.layer]]
wave = "saw"
pitch = 87.7
vibrato = { rate = 2.3, depth = 1.0, wander = true }
filter = { type = "lowpass", cutoff = 800 }
)"},
    };
    // The rates are chosen against the 3 s length: 101.3 Hz makes 303.9 cycles, the 1.37 Hz
    // tremolo 4.11 and the 2.3 Hz wobbles 6.9, so none of them comes round to its starting point
    // by itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioClip clip = render(std::string("[a]\nlength = 3.0\nloop = true\n") + c.layers);
        EXPECT_TRUE(clip.loops);
        // Without this, a clip that simply faded to silence at its end would pass the join check.
        EXPECT_GT(rmsSeconds(clip, 2.9, 3.0), 0.01);
        EXPECT_LE(joinStepRatio(clip), 1.5);
    }

    // The wrapped tail is really there: the note started at 2 s still sounds at the start.
    const AudioClip ringing = render(std::string("[a]\nlength = 3.0\nloop = true\n") + cases[1].layers);
    // Picks the ringing note by its position in the table, so keep that row second. Its sequence
    // opens with two rests, so sound in the first 0.1 s can only have come round from the end.
    EXPECT_GT(rmsSeconds(ringing, 0.0, 0.1), 0.05);
}

TEST(SynthTest, TheSameRecipeGivesTheSameSamplesAndTheSeedChangesThem) {
    const std::string body = R"(
length = 0.5
[[a.layer]]
wave = "noise"
filter = { type = "bandpass", cutoff = 1200, q = 2 }
tremolo = { rate = 20, depth = 0.5, wander = true }
[[a.layer]]
wave = "saw"
pitch = 300
vibrato = { rate = 6, depth = 1.0, wander = true }
repeat = { count = 5, spacing = 0.08, jitter = 0.8 }
envelope = { attack = 0.001, decay = 0.05 }
pitch_jitter = 3
)";
    const AudioClip first = render("[a]\nseed = 9\n" + body);
    const AudioClip second = render("[a]\nseed = 9\n" + body);
    const AudioClip reseeded = render("[a]\nseed = 10\n" + body);
    // Noise, wander and both jitters all draw on the seed, and the two clips come from separate
    // Synth objects, so equality has to hold sample for sample without any shared state.
    EXPECT_TRUE(first.samples == second.samples);
    EXPECT_FALSE(first.samples == reseeded.samples);
}

TEST(SynthTest, ARecipeMadeInCodeWithSillyValuesStillRendersSafely) {
    // Filling the struct directly goes around parseSoundRecipes, so the synthesizer alone has to
    // cope with these values.
    SoundRecipe recipe;
    recipe.name = "odd";
    recipe.length = -3.0f;
    recipe.sampleRate = 0;
    recipe.peak = 7.0f;
    SoundLayer layer;
    layer.wave = Waveform::Square;
    layer.pitch = 1e9f;
    layer.unison = 1000;
    layer.repeat.count = 1000000;
    layer.filters.push_back({FilterType::BandPass, -5.0f, 0.0f, std::nullopt});
    recipe.layers.push_back(layer);

    Synth synth;
    const AudioClip clip = synth.render(recipe);
    // A rate of 0 is raised to the minimum, a negative length still yields at least one sample,
    // and a peak of 7 is held to the limit. The huge unison and repeat counts are covered only by
    // render returning at all.
    EXPECT_EQ(clip.sampleRate, kMinSampleRate);
    EXPECT_GE(clip.samples.size(), 1u);
    EXPECT_LE(peak(floats(clip)), kMaxClipPeak);
}

}  // namespace
