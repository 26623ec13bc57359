#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace hm {

// A sound ready to play: PCM made by the synthesizer. Clips are shared read-only between sources,
// so a clip never changes once it is handed out.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;      // frames per second
    int channels = 1;            // samples per frame
    std::vector<float> samples;  // interleaved, -1..1
    bool loops = false;          // made to repeat seamlessly (the end joins the start)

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
