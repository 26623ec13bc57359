#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hm {

// A sound recipe as the synthesizer reads it. content/sounds.toml is the readable form of these
// (see SoundRecipes.h); the fields here carry the same names and units.

enum class Waveform { Sine, Triangle, Saw, Square, Noise };

enum class FilterType {
    LowPass,         // two-pole, resonance set by q
    HighPass,        // two-pole, resonance set by q
    BandPass,        // two-pole, width set by q (higher is narrower)
    OnePoleLowPass,  // gentle 6 dB per octave slope, no resonance
    OnePoleHighPass,
};

// An exponential glide of a pitch or a cutoff from its start value to `to`.
struct Glide {
    float to = 0.0f;    // Hz at the end of the glide
    float time = 0.0f;  // seconds; 0 glides over the whole note or hit
    bool operator==(const Glide&) const = default;
};

struct FilterStage {
    FilterType type = FilterType::LowPass;
    float cutoff = 1000.0f;  // Hz (centre frequency for band pass)
    float q = 0.7071f;       // resonance of the two-pole kinds
    std::optional<Glide> sweep;
    bool operator==(const FilterStage&) const = default;
};

enum class EnvelopeType {
    None,         // flat, with a short fade at the end so a cut never clicks
    Adsr,         // attack, decay to sustain, hold, release at the end of the note
    Exponential,  // attack, then a natural die-away: `decay` is the time to fall by 60 dB
};

struct Envelope {
    EnvelopeType type = EnvelopeType::None;
    float attack = 0.0f;   // seconds
    float decay = 0.0f;    // seconds
    float sustain = 1.0f;  // level 0..1 (ADSR only)
    float release = 0.0f;  // seconds (ADSR only)
    bool operator==(const Envelope&) const = default;
};

// A slow wobble: a sine at `rate`, or with `wander` a smooth random drift changing about `rate` times a
// second.
struct Modulation {
    float rate = 0.0f;   // Hz
    float depth = 0.0f;  // semitones for vibrato, 0..1 of the level for tremolo; 0 is off
    bool wander = false;
    bool operator==(const Modulation&) const = default;
};

// The same hit played several times: bounces, chews, shards.
struct Repeat {
    int count = 1;
    float spacing = 0.0f;       // seconds between the first two hits
    float jitter = 0.0f;        // 0..1: each hit moves by up to this share of its gap, seeded
    float spacingScale = 1.0f;  // each gap is this times the one before (below 1 speeds up)
    float falloff = 1.0f;       // each hit is this times as loud as the one before
    bool operator==(const Repeat&) const = default;
};

// Notes or chords by semitone above a root, one entry per step; an empty entry is a rest.
struct Sequence {
    float tempo = 120.0f;    // beats per minute
    float root = 220.0f;     // Hz of semitone 0
    float stepBeats = 1.0f;  // beats per entry
    float gate = 1.0f;       // share of the step a note is held before its release
    bool cycle = false;      // repeat the pattern until the layer ends; otherwise play it once
    std::vector<std::vector<float>> steps;
    bool operator==(const Sequence&) const = default;
};

struct SoundLayer {
    Waveform wave = Waveform::Sine;
    float pitch = 220.0f;  // Hz (ignored for noise and for sequences, which use their root)
    float start = 0.0f;    // seconds from the start of the clip
    float length = 0.0f;   // seconds per note or hit; 0 means: the envelope's own length, else to the end
    float volume = 1.0f;   // linear
    float duty = 0.5f;     // square only: share of the cycle that is high
    int unison = 1;        // detuned copies of the oscillator, for pads
    float detune = 0.0f;   // semitones between the outermost copies
    std::optional<Glide> sweep;        // pitch glide
    Modulation vibrato;                // pitch wobble
    Modulation tremolo;                // level wobble
    std::vector<FilterStage> filters;  // applied in order
    Envelope envelope;
    Repeat repeat;
    float pitchJitter = 0.0f;   // semitones: each hit or note is detuned by up to this much, seeded
    float volumeJitter = 0.0f;  // 0..1: each hit or note is quieter by up to this share, seeded
    float drive = 0.0f;         // saturation for grit; 0 is clean
    std::optional<Sequence> sequence;
    bool operator==(const SoundLayer&) const = default;
};

struct SoundRecipe {
    std::string name;
    float length = 1.0f;     // seconds
    int sampleRate = 44100;  // frames per second
    bool loops = false;      // rendered so the end joins the start
    uint64_t seed = 1;       // all the recipe's randomness comes from this
    float peak = 0.9f;       // the loudest sample after normalising (at most 0.99)
    float transpose = 0.0f;  // semitones applied to every pitch of the recipe
    std::vector<SoundLayer> layers;
    bool operator==(const SoundRecipe&) const = default;
};

// Limits that keep a mistyped recipe from asking for minutes of audio or thousands of voices.
inline constexpr float kMaxClipSeconds = 120.0f;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 96000;
inline constexpr int kMaxUnison = 8;
inline constexpr int kMaxRepeatCount = 500;
inline constexpr float kMaxClipPeak = 0.99f;
inline constexpr int kMaxChordNotes = 16;
// Synth::work() of one recipe; the game's longest piece of music is well under a tenth of it.
inline constexpr double kMaxRenderWork = 400e6;

// Renders recipes into mono clips. The same recipe always gives the same samples, on any run. Keeps its
// working buffers between renders, so one synth rendering a whole library allocates little.
class Synth {
  public:
    AudioClip render(const SoundRecipe& recipe);
    // About how many samples rendering the recipe computes (every oscillator, filter and mixing pass),
    // so a recipe that would stall start-up can be refused before it is rendered.
    double work(const SoundRecipe& recipe);

  private:
    // One onset of a layer: a hit, or a step of a sequence with every note of its chord.
    struct Strike {
        double start;           // seconds
        double duration;        // seconds
        std::size_t firstNote;  // into pitches_ and noteGains_
        std::size_t noteCount;
        float gain;
    };

    static SoundRecipe withinLimits(const SoundRecipe& recipe);
    static std::size_t strikeFrames(const Strike& strike, bool wholeLoop, std::size_t clipFrames, int rate);
    bool soundsWholeLoop(const SoundRecipe& recipe, const SoundLayer& layer, double clipSeconds) const;
    void scheduleStrikes(const SoundRecipe& recipe, const SoundLayer& layer, uint64_t layerSeed);
    void renderStrike(const SoundRecipe& recipe, const SoundLayer& layer, const Strike& strike,
                      bool wholeLoop, uint64_t strikeSeed, std::vector<float>& out);

    std::vector<Strike> strikes_;
    std::vector<float> pitches_;  // Hz
    std::vector<float> noteGains_;
    std::vector<float> curve_;  // pitch relative to the strike's first note, per frame
    std::vector<float> mix_;
    std::vector<float> clipMix_;  // the whole clip before it is made 16-bit
    std::vector<uint32_t> voicePhase_;  // fixed point, a cycle is 2^32
    std::vector<double> voiceScale_;    // cycles per frame
    std::vector<float> voiceGain_;
};

}  // namespace hm
