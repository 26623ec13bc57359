#pragma once
// Measurements on rendered samples, shared by the synthesizer's tests.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hm::test {

// The clip's samples [from, to) as -1..1.
inline std::vector<float> floats(const AudioClip& clip, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, clip.samples.size());
    std::vector<float> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(clip.sample(i));
    return out;
}

inline double rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

inline double rmsSeconds(const AudioClip& clip, double from, double to) {
    return rms(floats(clip), std::size_t(from * clip.sampleRate), std::size_t(to * clip.sampleRate));
}

inline float peak(const std::vector<float>& s) {
    float loudest = 0.0f;
    for (float v : s) loudest = std::max(loudest, std::abs(v));
    return loudest;
}

// Amplitude of one frequency in [from, to) seconds (Goertzel), comparable between frequencies.
inline double toneLevel(const AudioClip& clip, double hz, double from = 0.0, double to = 1e9) {
    const std::size_t a = std::size_t(from * clip.sampleRate);
    const std::size_t b = std::min(clip.samples.size(), std::size_t(to * clip.sampleRate));
    const double w = 2.0 * M_PI * hz / clip.sampleRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = a; i < b; ++i) {
        const double s0 = clip.sample(i) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / double(b - a);
}

// Frequency estimated from upward zero crossings in [from, to) seconds.
inline double pitchHz(const AudioClip& clip, double from, double to) {
    const std::size_t a = std::size_t(from * clip.sampleRate) + 1;
    const std::size_t b = std::min(clip.samples.size(), std::size_t(to * clip.sampleRate));
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = a; i < b; ++i) {
        const float x0 = clip.sample(i - 1), x1 = clip.sample(i);
        if (x0 < 0.0f && x1 >= 0.0f) {
            const double at = double(i - 1) + x0 / double(x0 - x1);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * clip.sampleRate / (last - first);
}

// How far the last sample is from the first, against the typical step between neighbours around the
// join (the 95th percentile of the steps in the 50 ms either side). Up to about 1 the join is as smooth
// as the sound itself (a sine crossing zero there takes its steepest step); a click shows as several
// times that.
inline double joinStepRatio(const AudioClip& clip) {
    const std::vector<float> s = floats(clip);
    const std::size_t span = std::min(s.size() / 2, std::size_t(0.05 * clip.sampleRate));
    std::vector<float> steps;
    for (std::size_t i = 1; i < span; ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    for (std::size_t i = s.size() - span + 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const float typical = steps[steps.size() * 95 / 100];
    const float join = std::abs(s.front() - s.back());
    return typical > 0.0f ? join / typical : (join > 0.0f ? 1e9 : 0.0);
}

}  // namespace hm::test
