#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hm {

// Full scale of clip samples: a sample of kPcmFullScale is 1.0.
inline constexpr float kPcmFullScale = 32767.0f;

// A sound ready to play: PCM made by the synthesizer, in the 16 bits the sound device is given (half the
// memory of floats). Clips are shared read-only between sources, so a clip never changes once it is
// handed out.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;        // frames per second
    int channels = 1;              // samples per frame
    std::vector<int16_t> samples;  // interleaved, -kPcmFullScale..kPcmFullScale
    bool loops = false;          // made to repeat seamlessly (the end joins the start)

    // Sample i as -1..1.
    float sample(std::size_t i) const { return static_cast<float>(samples[i]) / kPcmFullScale; }
    // Number of frames (samples per channel).
    std::size_t frameCount() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    // Play length in seconds.
    float lengthSeconds() const {
        return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

using SharedClip = std::shared_ptr<const AudioClip>;

}  // namespace hm
