#include "platform/desktop/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/efx.h>  // the browser's OpenAL has no effects at all
#endif

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace hm {

namespace {

// One OpenAL buffer per clip, made on first use and kept while the device lives.
class OpenAlDevice : public AudioDevice {
public:
    OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~OpenAlDevice() override {
        for (auto& [id, source] : voices_) alDeleteSources(1, &source);
        for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    int startVoice(const SharedClip& clip, float volume, bool loop, bool spatial, const Vec3& position,
                   float minDistance, float maxDistance, double startSeconds) override {
        reapFinished();
        ALuint buffer = bufferFor(clip);
        if (!buffer) return -1;
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return -1;
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
        if (spatial) {
            alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcef(source, AL_REFERENCE_DISTANCE, minDistance);
            alSourcef(source, AL_MAX_DISTANCE, maxDistance);
            alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
            alSource3f(source, AL_POSITION, position.x, position.y, position.z);
        } else {
            // Heard in the head: music, the player's own steps, the interface.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0, 0, 0);
        }
        if (startSeconds > 0) alSourcef(source, AL_SEC_OFFSET, float(startSeconds));
        alSourcePlay(source);
        int id = nextId_++;
        voices_[id] = source;
        spatial_[id] = spatial;
        return id;
    }

    void updateVoice(int id, float volume, const Vec3& position) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        alSourcef(it->second, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
        if (spatial_[id]) alSource3f(it->second, AL_POSITION, position.x, position.y, position.z);
    }

    void stopVoice(int id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        alSourceStop(it->second);
        alDeleteSources(1, &it->second);
        voices_.erase(it);
        spatial_.erase(id);
    }

    void setListener(const Vec3& position, const Vec3& forward, const Vec3& up) override {
        alListener3f(AL_POSITION, position.x, position.y, position.z);
        // OpenAL looks down -Z with a right-handed frame; our forward is +Z, so flip the look.
        float orientation[6] = {-forward.x, -forward.y, -forward.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void setPaused(bool paused) override {
        if (paused == paused_) return;
        paused_ = paused;
        // Pausing the device stops every source at once and keeps their places.
        auto fn = paused ? pauseDevice_ : resumeDevice_;
        if (fn) fn(device_);
    }

    bool init() {
        if (alcIsExtensionPresent(device_, "ALC_SOFT_pause_device")) {
            pauseDevice_ = reinterpret_cast<void (*)(ALCdevice*)>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
            resumeDevice_ = reinterpret_cast<void (*)(ALCdevice*)>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
        }
        alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
        return alGetError() == AL_NO_ERROR;
    }

private:
    ALuint bufferFor(const SharedClip& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) return it->second;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                     ALsizei(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        keep_.push_back(clip);  // the buffer must not outlive its pointer key's meaning
        buffers_[clip.get()] = buffer;
        return buffer;
    }

    // One-shots that ended on their own give their source back.
    void reapFinished() {
        for (auto it = voices_.begin(); it != voices_.end();) {
            ALint state = 0;
            alGetSourcei(it->second, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                alDeleteSources(1, &it->second);
                spatial_.erase(it->first);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::unordered_map<int, ALuint> voices_;
    std::unordered_map<int, bool> spatial_;
    std::unordered_map<const AudioClip*, ALuint> buffers_;
    std::vector<SharedClip> keep_;
    int nextId_ = 1;
    bool paused_ = false;
    void (*pauseDevice_)(ALCdevice*) = nullptr;  // ALC_SOFT_pause_device, where the device has it
    void (*resumeDevice_)(ALCdevice*) = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> openSoundDevice(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound device could be opened; the game runs silent";
        return nullptr;
    }
    // No effect sends: the game sets up no effects, and each of the mixer's voices would carry
    // buffers for them (most of a megabyte in all).
#ifdef __EMSCRIPTEN__
    const ALCint* attributes = nullptr;
#else
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
#endif
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound device could not be set up; the game runs silent";
        return nullptr;
    }
    auto d = std::make_unique<OpenAlDevice>(device, context);
    if (!d->init()) {
        error = "the sound device refused its settings; the game runs silent";
        return nullptr;
    }
    return d;
}

}  // namespace hm
