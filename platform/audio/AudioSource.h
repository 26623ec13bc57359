#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace hm {

class Scene;
class SoundLibrary;

// The game's clips, rendered once at start-up; clip fields of scene data name clips in it.
SoundLibrary& soundLibrary();

template <>
struct FieldTraits<SharedClip> {
    static constexpr FieldKind kind = FieldKind::Text;
    static Value get(const SharedClip& c) { return c ? c->name : std::string(); }
    static bool set(SharedClip& f, const Value& v, std::string& error);
};
template <>
struct FieldTraits<std::vector<SharedClip>> {
    static constexpr FieldKind kind = FieldKind::TextList;
    static Value get(const std::vector<SharedClip>& list);
    static bool set(std::vector<SharedClip>& f, const Value& v, std::string& error);
};

// What the sound device is told; the headless run has none, the desktop plays through OpenAL.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts a voice startSeconds into the clip; returns an id for the calls below.
    virtual int startVoice(const SharedClip& clip, float volume, bool loop, bool spatial, const Vec3& position,
                           float minDistance, float maxDistance, double startSeconds) = 0;
    virtual void updateVoice(int id, float volume, const Vec3& position) = 0;
    virtual void stopVoice(int id) = 0;
    virtual void setListener(const Vec3& position, const Vec3& forward, const Vec3& up) = 0;
    virtual void setPaused(bool paused) = 0;
};

// Plays clips at its object's position. Play positions advance with real (unscaled) frame time,
// exactly, so whether a clip has ended is known frame by frame.
class AudioSource : public Component {
public:
    SharedClip clip;           // what play() plays; one-shots bring their own
    float volume = 1;          // 0..1
    bool loop = false;         // the clip starts over at its end until stopped
    bool playOnStart = false;  // plays as the component starts
    bool spatial = false;      // heard in space at the object's position
    float minDistance = 1;     // m: full volume up to here
    float maxDistance = 25;    // m: silent beyond

    // Plays `clip` from its beginning (a playing clip restarts).
    void play();
    // Plays a clip over whatever this source plays, without changing `clip`.
    void playOneShot(const SharedClip& c, float volumeScale = 1);
    void stop();
    // The main clip is playing (one-shots do not count).
    bool isPlaying() const { return main_.active; }
    // Seconds into the main clip.
    double time() const { return main_.position; }
    size_t oneShotCount() const { return oneShots_.size(); }
    void setVolume(float v);

    void onStart() override;
    void onEnabled() override;
    void onDisabled() override;
    void onRemoved() override;

private:
    friend class AudioSystem;
    struct Voice {
        SharedClip clip;
        double position = 0;  // s
        float volumeScale = 1;
        bool loop = false;
        bool active = false;
        int deviceId = -1;
    };
    void startVoice(Voice& v);
    void stopVoice(Voice& v);
    Voice main_;
    std::vector<Voice> oneShots_;
};

// Where sound is heard from: the current camera carries one.
class AudioListener : public Component {};

// The scene's active listener, or none. Kept between calls and searched for again only when the
// scene's tree changed or it went inactive: the mixer and the captions ask every frame.
const AudioListener* sceneListener(const Scene& scene);

// Advances every playing source once per frame and keeps the device in step.
class AudioSystem : public Subsystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
    ~AudioSystem() override;
    static AudioSystem* current();

    void beginFrame() override;
    void render() override;
    void sceneUnloading(Scene&) override;
    // Stops time for sound (the window lost focus or was minimised).
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    AudioDevice* device() const { return device_.get(); }

private:
    friend class AudioSource;
    void add(AudioSource* s);
    void remove(AudioSource* s);
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioSource*> sources_;
    bool paused_ = false;
};

void registerAudioTypes(Registry& r);

}  // namespace hm
