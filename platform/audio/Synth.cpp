#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>

#include "platform/core/BitCast.h"

namespace hm {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSixtyDecibels = 6.907755278982137;  // ln(1000)
constexpr double kEndFadeSeconds = 0.002;             // every cut note fades this long, so it never clicks
constexpr double kClipEndFadeSeconds = 0.005;

// Our own generator (splitmix64) rather than the standard distributions, whose output differs between
// library versions: a recipe must sound the same on every machine.
class SeededNoise {
  public:
    explicit SeededNoise(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1).
    float signedUnit() { return unit() * 2.0f - 1.0f; }

  private:
    uint64_t state_;
};

uint64_t mixSeed(uint64_t seed, uint64_t salt) {
    SeededNoise noise(seed ^ (salt * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull));
    return noise.next();
}

float semitoneRatio(float semitones) {
    return std::exp2(semitones / 12.0f);
}

// 2^x for the per-frame vibrato: a series for the fraction, the whole part put straight into the exponent.
// Good to about 2e-6, which is far below a cent.
inline float fastExp2(float x) {
    x = std::clamp(x, -100.0f, 100.0f);
    const float whole = std::floor(x);
    const float f = x - whole;
    const float series =
        1.0f +
        f * (0.69314718f +
             f * (0.24022651f + f * (0.05550411f + f * (0.00961813f + f * (0.00133336f + f * 0.00015404f)))));
    const uint32_t exponent = static_cast<uint32_t>(static_cast<int32_t>(whole) + 127) << 23;
    return series * bitCast<float>(exponent);
}

// A soft saturation curve shaped like tanh (equal to 1 from 3 on, with a level slope there), much
// cheaper per sample.
inline float softClip(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// sin(2*pi*x) for x in [0, 1): folded to a quarter cycle and a 9th-order series there, good to about
// 1e-6, without branches, and several times faster than std::sin in the inner loops.
inline float sineOfPhase(float x) {
    const float z = x - 0.5f;  // sin(2*pi*x) = -sin(2*pi*z)
    const float a = std::abs(z);
    const float y = std::min(a, 0.5f - a);
    const float y2 = y * y;
    const float magnitude =
        y * (6.2831853f + y2 * (-41.341702f + y2 * (81.605249f + y2 * (-76.705860f + y2 * 42.058694f))));
    return -std::copysign(magnitude, z);
}

// Band-limited step correction for the saw and square edges: removes most of the aliasing a naive edge
// makes at high pitches.
inline float edgeCorrection(float t, float step) {
    if (t < step) {
        t /= step;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - step) {
        t = (t - 1.0f) / step;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// The plain per-sample loops run in fixed blocks: at the project's optimisation level the compiler only
// turns a loop into vector code when it knows the count, and these passes are a good part of the work.
constexpr std::size_t kLane = 16;

// samples[i] *= start + step * i
void scaleByRamp(float* samples, std::size_t count, double start, double step) {
    std::size_t i = 0;
    const float slope = static_cast<float>(step);
    for (; i + kLane <= count; i += kLane) {
        const float base = static_cast<float>(start + step * static_cast<double>(i));
        for (std::size_t j = 0; j < kLane; ++j) samples[i + j] *= base + slope * static_cast<float>(j);
    }
    for (; i < count; ++i) samples[i] *= static_cast<float>(start + step * static_cast<double>(i));
}

// samples[i] *= level * factor^i; returns the level after the last sample.
double scaleByDecay(float* samples, std::size_t count, double level, double factor) {
    float powers[kLane];
    double power = 1.0;
    for (std::size_t j = 0; j < kLane; ++j, power *= factor) powers[j] = static_cast<float>(power);
    std::size_t i = 0;
    for (; i + kLane <= count; i += kLane, level *= power) {
        const float base = static_cast<float>(level);
        for (std::size_t j = 0; j < kLane; ++j) samples[i + j] *= base * powers[j];
    }
    for (; i < count; ++i, level *= factor) samples[i] *= static_cast<float>(level);
    return level;
}

void addScaled(float* __restrict target, const float* __restrict source, std::size_t count, float gain) {
    std::size_t i = 0;
    for (; i + kLane <= count; i += kLane) {
        for (std::size_t j = 0; j < kLane; ++j) target[i + j] += gain * source[i + j];
    }
    for (; i < count; ++i) target[i] += gain * source[i];
}

// A slow control signal in [-1, 1] for vibrato and tremolo. When `periodic`, its rate is nudged so a
// whole number of cycles fits the span, so a looping layer wobbles the same way across the join.
class Wobble {
  public:
    Wobble(const Modulation& modulation, std::size_t frames, int sampleRate, bool periodic,
           SeededNoise& noise)
        : wander_(modulation.wander), noise_(noise) {
        const double seconds = static_cast<double>(frames) / sampleRate;
        double rate = std::max(0.0, static_cast<double>(modulation.rate));
        if (periodic && rate > 0.0) rate = std::max(1.0, std::round(rate * seconds)) / seconds;
        if (!wander_) {
            step_ = rate / sampleRate;
            target_ = exactAfter(0);
            return;
        }
        if (rate <= 0.0) rate = 1.0;
        segmentFrames_ = sampleRate / rate;
        if (periodic) {
            segments_ = std::max<long>(2, std::lround(seconds * rate));
            segmentFrames_ = static_cast<double>(frames) / static_cast<double>(segments_);
        }
        first_ = noise_.signedUnit();
        from_ = first_;
        to_ = noise_.signedUnit();
        target_ = exactAfter(0);
    }

    // The value at the next frame. Worked out exactly every few frames and drawn straight between, since
    // it changes slowly next to the audio it shapes.
    float next() {
        if (left_ == 0) {
            value_ = target_;
            target_ = exactAfter(kBlock);
            slope_ = (target_ - value_) / static_cast<float>(kBlock);
            left_ = kBlock;
        }
        const float value = value_;
        value_ += slope_;
        --left_;
        return value;
    }

    // The value now and its change per frame over the next kBlock frames, moving that far on.
    static constexpr int kBlock = static_cast<int>(kLane);
    float nextBlock(float& slope) {
        const float start = target_;
        target_ = exactAfter(kBlock);
        slope = (target_ - start) / static_cast<float>(kBlock);
        return start;
    }

  private:
    // Moves `count` frames on and returns the exact value there.
    float exactAfter(int count) {
        if (!wander_) {
            phase_ += step_ * count;
            phase_ -= std::floor(phase_);
            return sineOfPhase(static_cast<float>(phase_));
        }
        position_ += count;
        while (position_ >= segmentFrames_) {
            position_ -= segmentFrames_;
            ++segment_;
            from_ = to_;
            to_ = (segments_ > 0 && segment_ + 1 >= segments_) ? first_ : noise_.signedUnit();
        }
        const double t = position_ / segmentFrames_;
        return from_ + (to_ - from_) * static_cast<float>(t * t * (3.0 - 2.0 * t));
    }

    bool wander_;
    SeededNoise& noise_;
    double phase_ = 0.0, step_ = 0.0;
    double position_ = 0.0, segmentFrames_ = 1.0;
    long segments_ = 0, segment_ = 0;  // segments_ > 0 only when periodic
    float first_ = 0.0f, from_ = 0.0f, to_ = 0.0f;
    float value_ = 0.0f, target_ = 0.0f, slope_ = 0.0f;
    int left_ = 0;
};

// An exponential glide from `from` to `to` over `frames`, then holding `to`.
class GlideCurve {
  public:
    GlideCurve(float from, const std::optional<Glide>& glide, float targetScale, double noteSeconds,
               int sampleRate)
        : value_(from) {
        if (!glide || glide->to <= 0.0f || from <= 0.0f) return;
        const double seconds = glide->time > 0.0f ? glide->time : noteSeconds;
        frames_ = std::max<long>(1, std::lround(seconds * sampleRate));
        target_ = glide->to * targetScale;
        factor_ = std::exp(std::log(target_ / from) / static_cast<double>(frames_));
    }
    // The value now, then moves `count` frames on.
    double skip(long count) {
        const double value = value_;
        if (frames_ > 0) {
            const long moved = std::min(count, frames_);
            value_ *= std::pow(factor_, static_cast<double>(moved));
            frames_ -= moved;
            if (frames_ == 0) value_ = target_;
        }
        return value;
    }
    double next() {
        const double value = value_;
        if (frames_ > 0) {
            value_ *= factor_;
            if (--frames_ == 0) value_ = target_;
        }
        return value;
    }

  private:
    double value_;
    double target_ = 0.0, factor_ = 1.0;
    long frames_ = 0;
};

// A two-pole (biquad) or one-pole filter, state kept in double so low cutoffs stay clean.
class Filter {
  public:
    Filter(const FilterStage& stage, int sampleRate) : stage_(stage), sampleRate_(sampleRate) {}

    void setCutoff(double cutoff) {
        cutoff = std::clamp(cutoff, 10.0, 0.45 * sampleRate_);
        const double w = kTwoPi * cutoff / sampleRate_;
        switch (stage_.type) {
            case FilterType::OnePoleLowPass:
            case FilterType::OnePoleHighPass:
                pole_ = std::exp(-w);
                return;
            default:
                break;
        }
        const double cosW = std::cos(w);
        const double alpha = std::sin(w) / (2.0 * std::max(0.05, static_cast<double>(stage_.q)));
        const double a0 = 1.0 + alpha;
        switch (stage_.type) {
            case FilterType::LowPass:
                b0_ = b2_ = (1.0 - cosW) / 2.0 / a0;
                b1_ = (1.0 - cosW) / a0;
                break;
            case FilterType::HighPass:
                b0_ = b2_ = (1.0 + cosW) / 2.0 / a0;
                b1_ = -(1.0 + cosW) / a0;
                break;
            default:  // band pass with its peak at unity
                b0_ = alpha / a0;
                b1_ = 0.0;
                b2_ = -alpha / a0;
                break;
        }
        a1_ = -2.0 * cosW / a0;
        a2_ = (1.0 - alpha) / a0;
    }

    // Filters the note in place. A periodic (looping) note first runs over its own tail, so the state at
    // the start is the state the end leaves behind and the join has no step.
    void run(float* samples, std::size_t frames, double noteSeconds, bool periodic) {
        switch (stage_.type) {
            case FilterType::OnePoleLowPass:
                return runKind<FilterType::OnePoleLowPass>(samples, frames, noteSeconds, periodic);
            case FilterType::OnePoleHighPass:
                return runKind<FilterType::OnePoleHighPass>(samples, frames, noteSeconds, periodic);
            default:
                return runKind<FilterType::LowPass>(samples, frames, noteSeconds, periodic);
        }
    }

  private:
    FilterStage stage_;
    int sampleRate_;
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double pole_ = 0.0;
    double z1_ = 0.0, z2_ = 0.0;

    // The two-pole kinds differ only in their coefficients, so they share the LowPass loop.
    template <FilterType K>
    double process(double x) {
        if constexpr (K == FilterType::OnePoleLowPass) {
            z1_ = x + pole_ * (z1_ - x);
            return z1_;
        } else if constexpr (K == FilterType::OnePoleHighPass) {
            z1_ = x + pole_ * (z1_ - x);
            return x - z1_;
        } else {
            const double y = b0_ * x + z1_;
            z1_ = b1_ * x - a1_ * y + z2_;
            z2_ = b2_ * x - a2_ * y;
            return y;
        }
    }

    template <FilterType K>
    void runKind(float* samples, std::size_t frames, double noteSeconds, bool periodic) {
        const bool sweeping = stage_.sweep && stage_.sweep->to > 0.0f;
        if (periodic) {
            setCutoff(sweeping ? stage_.sweep->to : stage_.cutoff);
            const std::size_t preroll = std::min(frames, static_cast<std::size_t>(sampleRate_ / 2));
            for (std::size_t i = frames - preroll; i < frames; ++i) process<K>(samples[i]);
        }
        if (!sweeping) {
            setCutoff(stage_.cutoff);
            for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(process<K>(samples[i]));
            return;
        }
        // A sweeping cutoff moves in short blocks: recomputing coefficients every sample buys nothing
        // audible.
        constexpr std::size_t kBlock = 16;
        GlideCurve cutoff(stage_.cutoff, stage_.sweep, 1.0f, noteSeconds, sampleRate_);
        for (std::size_t at = 0; at < frames; at += kBlock) {
            setCutoff(cutoff.skip(kBlock));
            const std::size_t end = std::min(frames, at + kBlock);
            for (std::size_t i = at; i < end; ++i) samples[i] = static_cast<float>(process<K>(samples[i]));
        }
    }
};

// Multiplies samples [from, to) by a straight ramp starting at `level` and moving by `step` per frame, but
// only below `limit` (the frames actually rendered); returns the level at `to`.
double ramp(float* samples, std::size_t from, std::size_t to, std::size_t limit, double level, double step) {
    const std::size_t end = std::min(to, limit);
    if (end > from) scaleByRamp(samples + from, end - from, level, step);
    return to > from ? level + step * static_cast<double>(to - from) : level;
}

// Shapes the first `frames` frames of a note `noteFrames` long (a note can be cut by the end of its clip).
void applyEnvelope(const Envelope& envelope, float* samples, std::size_t frames, std::size_t noteFrames,
                   int sampleRate, bool periodic) {
    auto framesOf = [&](float seconds) {
        return std::min(noteFrames,
                        static_cast<std::size_t>(std::lround(std::max(0.0f, seconds) * sampleRate)));
    };
    const std::size_t attack = framesOf(envelope.attack);
    const double attackStep = attack > 0 ? 1.0 / static_cast<double>(attack) : 0.0;
    switch (envelope.type) {
        case EnvelopeType::None:
            break;
        case EnvelopeType::Exponential: {
            ramp(samples, 0, attack, frames, 0.0, attackStep);
            const double decayFrames = std::max(1.0, envelope.decay * static_cast<double>(sampleRate));
            if (attack < frames) {
                scaleByDecay(samples + attack, frames - attack, 1.0, std::exp(-kSixtyDecibels / decayFrames));
            }
            break;
        }
        case EnvelopeType::Adsr: {
            // Attack and decay as far as the release allows; the release starts from wherever they got to.
            const std::size_t releaseStart =
                noteFrames - std::max<std::size_t>(1, framesOf(envelope.release));
            const std::size_t attackEnd = std::min(attack, releaseStart);
            double level = ramp(samples, 0, attackEnd, frames, 0.0, attackStep);
            if (attackEnd == attack) level = 1.0;
            const std::size_t decay = std::max<std::size_t>(1, framesOf(envelope.decay));
            const std::size_t decayEnd = std::min(attack + decay, releaseStart);
            level = ramp(samples, attackEnd, decayEnd, frames, level,
                         (envelope.sustain - 1.0) / static_cast<double>(decay));
            if (decayEnd == attack + decay) level = envelope.sustain;
            level = ramp(samples, decayEnd, releaseStart, frames, level, 0.0);
            const double release = static_cast<double>(noteFrames - releaseStart);
            ramp(samples, releaseStart, noteFrames, frames, level * (release - 1.0) / release,
                 -level / release);
            break;
        }
    }
    if (periodic) return;
    // The note's own end, and the cut when the clip ends first, both fade rather than step.
    const std::size_t fade = std::max<std::size_t>(1, std::lround(kEndFadeSeconds * sampleRate));
    for (const std::size_t end : {noteFrames, frames}) {
        const std::size_t length = std::min(fade, end / 2);
        for (std::size_t i = 0; i < length; ++i) {
            if (end - 1 - i < frames)
                samples[end - 1 - i] *= static_cast<float>(i) / static_cast<float>(length);
        }
        if (frames == noteFrames) break;
    }
}

// Oscillator phases are 32-bit fixed point: a cycle is 2^32, so wrapping is free and exact.
constexpr double kPhaseCycle = 4294967296.0;

inline float phaseUnit(uint32_t phase) {
    return static_cast<float>(phase >> 8) * (1.0f / 16777216.0f);
}

template <Waveform W>
inline float waveValue(uint32_t phase, float step, uint32_t dutyPhase, float dutyOffset) {
    if constexpr (W == Waveform::Sine) {
        return sineOfPhase(phaseUnit(phase));
    } else if constexpr (W == Waveform::Triangle) {
        // A quarter cycle on, so it starts at zero and rises like the sine: a note from rest never clicks.
        return 1.0f - 4.0f * std::abs(phaseUnit(phase + 0x40000000u) - 0.5f);
    } else if constexpr (W == Waveform::Saw) {
        const float t = phaseUnit(phase + 0x80000000u);  // half a cycle on, so the ramp starts at zero
        return 2.0f * t - 1.0f - edgeCorrection(t, step);
    } else {
        const float t = phaseUnit(phase);
        const float fall = phaseUnit(phase - dutyPhase);
        return (phase < dutyPhase ? 1.0f : -1.0f) + edgeCorrection(t, step) - edgeCorrection(fall, step) -
               dutyOffset;
    }
}

// Adds K oscillators at once: their phase chains are independent, so running them side by side keeps the
// processor busy where one chain alone would wait on each addition. With a steady pitch the per-frame
// pitch curve is not read at all.
template <Waveform W, int K, bool Steady>
void addVoices(const float* curve, std::size_t frames, const uint32_t* startPhase, const double* scale,
               const float* gain, double duty, float* out) {
    uint32_t phase[K];
    float cycles[K];    // per frame, as a fraction
    uint32_t steps[K];  // per frame, fixed point
    for (int k = 0; k < K; ++k) {
        phase[k] = startPhase[k];
        cycles[k] = static_cast<float>(std::min(0.45, scale[k]));
        steps[k] = static_cast<uint32_t>(std::llround(std::min(0.45, scale[k]) * kPhaseCycle));
    }
    const uint32_t dutyPhase = static_cast<uint32_t>(std::llround(duty * kPhaseCycle));
    const float dutyOffset = static_cast<float>(2.0 * duty - 1.0);
    for (std::size_t i = 0; i < frames; ++i) {
        float value[K];
        for (int k = 0; k < K; ++k) {
            float step = cycles[k];
            uint32_t advance = steps[k];
            if constexpr (!Steady) {
                step = std::min(0.45f, curve[i] * cycles[k]);
                advance = static_cast<uint32_t>(static_cast<int32_t>(step * 4294967296.0f));
            }
            value[k] = gain[k] * waveValue<W>(phase[k], step, dutyPhase, dutyOffset);
            phase[k] += advance;
        }
        float sum = value[0];
        if constexpr (K == 2) sum += value[1];
        if constexpr (K == 4) sum = (value[0] + value[1]) + (value[2] + value[3]);
        out[i] += sum;
    }
}

template <Waveform W, bool Steady>
void addAllVoices(const float* curve, std::size_t frames, const uint32_t* phase, const double* scale,
                  const float* gain, std::size_t voices, double duty, float* out) {
    std::size_t v = 0;
    for (; v + 4 <= voices; v += 4)
        addVoices<W, 4, Steady>(curve, frames, phase + v, scale + v, gain + v, duty, out);
    for (; v + 2 <= voices; v += 2)
        addVoices<W, 2, Steady>(curve, frames, phase + v, scale + v, gain + v, duty, out);
    for (; v < voices; ++v) addVoices<W, 1, Steady>(curve, frames, phase + v, scale + v, gain + v, duty, out);
}

template <Waveform W>
void addAllVoices(bool steady, const float* curve, std::size_t frames, const uint32_t* phase,
                  const double* scale, const float* gain, std::size_t voices, double duty, float* out) {
    if (steady) {
        addAllVoices<W, true>(curve, frames, phase, scale, gain, voices, duty, out);
    } else {
        addAllVoices<W, false>(curve, frames, phase, scale, gain, voices, duty, out);
    }
}

}  // namespace

void Synth::scheduleStrikes(const SoundRecipe& recipe, const SoundLayer& layer, uint64_t layerSeed) {
    strikes_.clear();
    pitches_.clear();
    noteGains_.clear();
    SeededNoise noise(layerSeed);
    const double clipSeconds =
        static_cast<double>(std::max(1L, std::lround(recipe.length * recipe.sampleRate))) / recipe.sampleRate;
    const float transposeRatio = semitoneRatio(recipe.transpose);
    const Envelope& envelope = layer.envelope;

    auto strikeSeconds = [&](double held, double start) -> double {
        if (layer.length > 0.0f) return layer.length;
        switch (envelope.type) {
            case EnvelopeType::Exponential:
                return envelope.attack + envelope.decay;
            case EnvelopeType::Adsr:
                return held > 0.0 ? held + envelope.release : clipSeconds - start;
            default:
                return held > 0.0 ? held : clipSeconds - start;
        }
    };
    auto begin = [&](double start, double duration, float gain) {
        Strike strike;
        strike.start = std::max(0.0, start);
        strike.duration = std::max(1.0 / recipe.sampleRate, duration);
        strike.firstNote = pitches_.size();
        strike.noteCount = 0;
        strike.gain = gain;
        strikes_.push_back(strike);
    };
    // Every note draws the same numbers, so changing one jitter amount does not reshuffle the others.
    auto addNote = [&](float pitch) {
        const float detune = noise.signedUnit();
        const float quieter = noise.unit();
        pitches_.push_back(pitch * semitoneRatio(detune * layer.pitchJitter));
        noteGains_.push_back(1.0f - quieter * std::clamp(layer.volumeJitter, 0.0f, 1.0f));
        ++strikes_.back().noteCount;
    };

    if (layer.sequence) {
        const Sequence& sequence = *layer.sequence;
        if (sequence.steps.empty() || sequence.tempo <= 0.0f || sequence.stepBeats <= 0.0f) return;
        const double stepSeconds = sequence.stepBeats * 60.0 / sequence.tempo;
        const double held = std::clamp(sequence.gate, 0.0f, 1.0f) * stepSeconds;
        double t = layer.start;
        for (std::size_t i = 0; t < clipSeconds - 1e-9; ++i, t += stepSeconds) {
            if (!sequence.cycle && i >= sequence.steps.size()) break;
            const std::vector<float>& chord = sequence.steps[i % sequence.steps.size()];
            if (chord.empty()) continue;
            begin(t, strikeSeconds(held, t), 1.0f);
            for (float semitones : chord) addNote(sequence.root * transposeRatio * semitoneRatio(semitones));
        }
        return;
    }
    // Hits take their chance from the clip's seed and the repeat's shape, not from the layer: the layers
    // of one footstep (thump, knock, click) given the same repeat land together and vary together.
    const int count = std::clamp(layer.repeat.count, 1, kMaxRepeatCount);
    uint64_t hitSeed = mixSeed(recipe.seed, static_cast<uint64_t>(count));
    hitSeed = mixSeed(hitSeed, bitCast<uint32_t>(layer.repeat.spacing));
    hitSeed = mixSeed(hitSeed, bitCast<uint32_t>(layer.repeat.spacingScale));
    double t = layer.start;
    double gap = layer.repeat.spacing;
    float gain = 1.0f;
    for (int k = 0; k < count; ++k) {
        noise = SeededNoise(mixSeed(hitSeed, static_cast<uint64_t>(k) + 1));
        // The first hit stays put, so a sound always starts when it is played.
        const double timingRange = k > 0 ? 0.5 * std::clamp(layer.repeat.jitter, 0.0f, 1.0f) * gap : 0.0;
        const double start = t + timingRange * noise.signedUnit();
        begin(start, strikeSeconds(0.0, start), gain);
        addNote(layer.pitch * transposeRatio);
        t += gap;
        gap *= layer.repeat.spacingScale;
        gain *= layer.repeat.falloff;
    }
}

void Synth::renderStrike(const SoundRecipe& recipe, const SoundLayer& layer, const Strike& strike,
                         bool wholeLoop, uint64_t strikeSeed, std::vector<float>& out) {
    const int rate = recipe.sampleRate;
    const std::size_t clipFrames = out.size();
    const std::size_t firstFrame = static_cast<std::size_t>(std::lround(strike.start * rate));
    if (!recipe.loops && firstFrame >= clipFrames) return;
    const std::size_t noteFrames = strikeFrames(strike, wholeLoop, clipFrames, rate);
    // Only what can be heard is rendered: up to the end of a one-shot, at most once round a loop.
    const std::size_t frames = std::min(noteFrames, recipe.loops ? clipFrames : clipFrames - firstFrame);
    const double noteSeconds = wholeLoop ? static_cast<double>(clipFrames) / rate : strike.duration;

    SeededNoise noise(strikeSeed);
    mix_.assign(frames, 0.0f);
    if (layer.wave == Waveform::Noise) {
        // Independent noises add by power, so a chord of noise is one noise at their combined level.
        float power = 0.0f;
        for (std::size_t n = 0; n < strike.noteCount; ++n)
            power += noteGains_[strike.firstNote + n] * noteGains_[strike.firstNote + n];
        const float level = std::sqrt(power);
        for (float& sample : mix_) sample = level * noise.signedUnit();
    } else {
        // The pitch curve relative to the first note: glide and vibrato move a chord's notes together.
        const float firstPitch = pitches_[strike.firstNote];
        const bool vibrato = layer.vibrato.depth > 0.0f;
        const bool steady = !vibrato && !(layer.sweep && layer.sweep->to > 0.0f);
        double curveSum = static_cast<double>(frames);
        if (!steady) {
            curve_.resize(frames);
            GlideCurve glide(1.0f, layer.sweep, semitoneRatio(recipe.transpose) / firstPitch, noteSeconds,
                             rate);
            Wobble wobble(layer.vibrato, frames, rate, wholeLoop, noise);
            curveSum = 0.0;
            for (std::size_t i = 0; i < frames; ++i) {
                double ratio = glide.next();
                if (vibrato) ratio *= fastExp2(layer.vibrato.depth * wobble.next() * (1.0f / 12.0f));
                curve_[i] = static_cast<float>(ratio);
                curveSum += ratio;
            }
        }

        const int unison = std::clamp(layer.unison, 1, kMaxUnison);
        const float unisonGain = 1.0f / std::sqrt(static_cast<float>(unison));
        voicePhase_.clear();
        voiceScale_.clear();
        voiceGain_.clear();
        for (std::size_t n = 0; n < strike.noteCount; ++n) {
            for (int v = 0; v < unison; ++v) {
                const float spread =
                    unison > 1 ? layer.detune * (static_cast<float>(v) / (unison - 1) - 0.5f) : 0.0f;
                double scale = pitches_[strike.firstNote + n] * semitoneRatio(spread) / rate;
                // A looping drone must finish a whole number of cycles, or the join would step.
                if (wholeLoop && curveSum > 0.0) {
                    const double cycles = curveSum * scale;
                    scale *= std::max(1.0, std::round(cycles)) / cycles;
                }
                voiceScale_.push_back(scale);
                voicePhase_.push_back(unison > 1 ? static_cast<uint32_t>(noise.next() >> 32) : 0u);
                voiceGain_.push_back(unisonGain * noteGains_[strike.firstNote + n]);
            }
        }
        const double duty = std::clamp(layer.duty, 0.02f, 0.98f);
        const std::size_t voices = voiceScale_.size();
        const float* curve = curve_.data();
        switch (layer.wave) {
            case Waveform::Sine:
                addAllVoices<Waveform::Sine>(steady, curve, frames, voicePhase_.data(), voiceScale_.data(),
                                             voiceGain_.data(), voices, duty, mix_.data());
                break;
            case Waveform::Triangle:
                addAllVoices<Waveform::Triangle>(steady, curve, frames, voicePhase_.data(),
                                                 voiceScale_.data(), voiceGain_.data(), voices, duty,
                                                 mix_.data());
                break;
            case Waveform::Saw:
                addAllVoices<Waveform::Saw>(steady, curve, frames, voicePhase_.data(), voiceScale_.data(),
                                            voiceGain_.data(), voices, duty, mix_.data());
                break;
            default:
                addAllVoices<Waveform::Square>(steady, curve, frames, voicePhase_.data(), voiceScale_.data(),
                                               voiceGain_.data(), voices, duty, mix_.data());
                break;
        }
    }

    for (const FilterStage& stage : layer.filters) {
        Filter filter(stage, rate);
        filter.run(mix_.data(), frames, noteSeconds, wholeLoop);
    }
    if (layer.drive > 0.0f) {
        const float normal = 1.0f / softClip(layer.drive);
        for (float& sample : mix_) sample = softClip(layer.drive * sample) * normal;
    }
    applyEnvelope(layer.envelope, mix_.data(), frames, noteFrames, rate, wholeLoop);

    if (layer.tremolo.depth > 0.0f) {
        const float depth = std::clamp(layer.tremolo.depth, 0.0f, 1.0f);
        Wobble wobble(layer.tremolo, frames, rate, wholeLoop, noise);
        for (std::size_t at = 0; at < frames; at += kLane) {
            float slope = 0.0f;
            const float value = wobble.nextBlock(slope);
            scaleByRamp(mix_.data() + at, std::min(kLane, frames - at), 1.0f - depth * (0.5f + 0.5f * value),
                        -0.5f * depth * slope);
        }
    }
    // Loops wrap a strike's tail round to the start, as it would sound on the next time through.
    const float gain = strike.gain * layer.volume;
    std::size_t at = recipe.loops ? firstFrame % clipFrames : firstFrame;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t run = std::min(frames - done, clipFrames - at);
        addScaled(out.data() + at, mix_.data() + done, run, gain);
        done += run;
        if (!recipe.loops) break;
        at = 0;
    }
}

std::size_t Synth::strikeFrames(const Strike& strike, bool wholeLoop, std::size_t clipFrames, int rate) {
    if (wholeLoop) return clipFrames;
    return static_cast<std::size_t>(std::max(1L, std::lround(strike.duration * rate)));
}

bool Synth::soundsWholeLoop(const SoundRecipe& recipe, const SoundLayer& layer, double clipSeconds) const {
    return recipe.loops && !layer.sequence && strikes_.size() == 1 && strikes_.front().start <= 0.0 &&
           strikes_.front().duration >= clipSeconds - 0.5 / recipe.sampleRate;
}

SoundRecipe Synth::withinLimits(const SoundRecipe& source) {
    SoundRecipe recipe = source;
    recipe.sampleRate = std::clamp(recipe.sampleRate, kMinSampleRate, kMaxSampleRate);
    recipe.length = std::clamp(recipe.length, 1.0f / recipe.sampleRate, kMaxClipSeconds);
    return recipe;
}

double Synth::work(const SoundRecipe& source) {
    const SoundRecipe recipe = withinLimits(source);
    const std::size_t clipFrames =
        static_cast<std::size_t>(std::max(1L, std::lround(recipe.length * recipe.sampleRate)));
    const double clipSeconds = static_cast<double>(clipFrames) / recipe.sampleRate;
    double total = static_cast<double>(clipFrames);
    for (std::size_t l = 0; l < recipe.layers.size(); ++l) {
        const SoundLayer& layer = recipe.layers[l];
        scheduleStrikes(recipe, layer, 0);
        const bool wholeLoop = soundsWholeLoop(recipe, layer, clipSeconds);
        const double voices = layer.wave == Waveform::Noise ? 1.0 : std::clamp(layer.unison, 1, kMaxUnison);
        for (const Strike& strike : strikes_) {
            const std::size_t frames =
                std::min(strikeFrames(strike, wholeLoop, clipFrames, recipe.sampleRate), clipFrames);
            const double notes = layer.wave == Waveform::Noise ? 1.0 : static_cast<double>(strike.noteCount);
            total += static_cast<double>(frames) * (1.0 + notes * voices + layer.filters.size());
        }
    }
    return total;
}

AudioClip Synth::render(const SoundRecipe& source) {
    const SoundRecipe recipe = withinLimits(source);

    AudioClip clip;
    clip.name = recipe.name;
    clip.sampleRate = recipe.sampleRate;
    clip.channels = 1;
    clip.loops = recipe.loops;
    const std::size_t frames =
        static_cast<std::size_t>(std::max(1L, std::lround(recipe.length * recipe.sampleRate)));
    std::vector<float>& mixed = clipMix_;
    mixed.assign(frames, 0.0f);
    const double clipSeconds = static_cast<double>(frames) / recipe.sampleRate;

    for (std::size_t l = 0; l < recipe.layers.size(); ++l) {
        const SoundLayer& layer = recipe.layers[l];
        const uint64_t layerSeed = mixSeed(recipe.seed, l + 1);
        scheduleStrikes(recipe, layer, layerSeed);
        // A layer sounding the whole of a loop is made periodic instead of being faded at its ends.
        const bool wholeLoop = soundsWholeLoop(recipe, layer, clipSeconds);
        for (std::size_t n = 0; n < strikes_.size(); ++n) {
            renderStrike(recipe, layer, strikes_[n], wholeLoop, mixSeed(layerSeed, n + 1), mixed);
        }
    }

    if (!recipe.loops) {
        // A one-shot may be cut while something still rings: fade its last few milliseconds.
        const std::size_t fade =
            std::min(frames, static_cast<std::size_t>(std::lround(kClipEndFadeSeconds * recipe.sampleRate)));
        for (std::size_t i = 0; i < fade; ++i) {
            mixed[frames - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
        }
    }

    float loudest = 0.0f;
    for (float sample : mixed) loudest = std::max(loudest, std::abs(sample));
    if (loudest > 0.0f) {
        const float target = std::clamp(recipe.peak, 0.0f, kMaxClipPeak);
        const float gain = target / loudest;
        for (float& sample : mixed) sample = std::clamp(sample * gain, -kMaxClipPeak, kMaxClipPeak);
    }
    clip.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
        clip.samples[i] = static_cast<int16_t>(std::clamp(mixed[i], -1.0f, 1.0f) * kPcmFullScale);
    return clip;
}

}  // namespace hm
