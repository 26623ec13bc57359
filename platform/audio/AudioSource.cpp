/*
 * Plays clips for the scene's sources, with or without a sound device. An enabled source enters
 * itself in the current AudioSystem; starting a voice tells the device and the caption feed. Each
 * frame beginFrame moves the voices on and ends those that are over, then render sends volumes and
 * places to the device. The system keeps plain pointers to its sources, so a source has to leave
 * the list before it is destroyed.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/Captions.h"
#include "platform/audio/SoundRecipes.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace hm {

namespace {
AudioSystem* g_audio = nullptr;
}

SoundLibrary& soundLibrary() {
    static SoundLibrary library;
    return library;
}

// An empty name clears the field. A value that is not text fails without a message, an unknown
// name with one, and both leave the field as it was.
bool FieldTraits<SharedClip>::set(SharedClip& f, const Value& v, std::string& error) {
    auto* name = std::get_if<std::string>(&v);
    if (!name) return false;
    if (name->empty()) return f = nullptr, true;
    SharedClip c = soundLibrary().get(*name);
    if (!c) {
        error = "no sound clip named \"" + *name + "\"";
        return false;
    }
    f = std::move(c);
    return true;
}

// A missing clip is written as an empty name, which set reads back as a missing clip, so the list
// keeps its length and order.
Value FieldTraits<std::vector<SharedClip>>::get(const std::vector<SharedClip>& list) {
    std::vector<std::string> names;
    for (auto& c : list) names.push_back(c ? c->name : std::string());
    return names;
}

bool FieldTraits<std::vector<SharedClip>>::set(std::vector<SharedClip>& f, const Value& v, std::string& error) {
    auto* names = std::get_if<std::vector<std::string>>(&v);
    if (!names) return false;
    // Filled aside and moved in at the end, so one unknown name leaves the old list whole.
    std::vector<SharedClip> out;
    for (auto& n : *names) {
        SharedClip c;
        if (!FieldTraits<SharedClip>::set(c, n, error)) return false;
        out.push_back(std::move(c));
    }
    f = std::move(out);
    return true;
}

void AudioSource::startVoice(Voice& v) {
    // Set even when there is no device: the voice is then timed by beginFrame alone, and deviceId
    // stays -1.
    v.active = true;
    v.position = 0;
    if (g_audio && g_audio->device_ && v.clip)
        v.deviceId = g_audio->device_->startVoice(v.clip, volume * v.volumeScale, v.loop, spatial,
                                                  object().position(), minDistance, maxDistance, 0);
    // Sounds that carry danger or news are also written out, for players who cannot hear them.
    if (CaptionFeed* captions = CaptionFeed::current()) captions->heard(*this, v.clip);
}

void AudioSource::stopVoice(Voice& v) {
    if (v.active && v.deviceId >= 0 && g_audio && g_audio->device_) g_audio->device_->stopVoice(v.deviceId);
    v.active = false;
    // With the id cleared, stopping the voice again does not reach the device.
    v.deviceId = -1;
}

void AudioSource::play() {
    // Comes before the check, so play() on a source without a clip still silences what was
    // playing.
    stopVoice(main_);
    if (!clip || !isActiveAndEnabled()) return;
    main_.clip = clip;
    main_.loop = loop;
    main_.volumeScale = 1;
    startVoice(main_);
}

void AudioSource::playOneShot(const SharedClip& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    Voice v;
    v.clip = c;
    v.volumeScale = volumeScale;
    // Started before it is stored, so the copy in the list carries the device's id. It never
    // loops, and beginFrame drops it once it has ended.
    startVoice(v);
    oneShots_.push_back(std::move(v));
}

void AudioSource::stop() {
    stopVoice(main_);
    for (auto& v : oneShots_) stopVoice(v);
    oneShots_.clear();
}

void AudioSource::setVolume(float v) { volume = std::clamp(v, 0.0f, 1.0f); }

void AudioSource::onStart() {
    if (playOnStart) play();
}

void AudioSource::onEnabled() {
    if (g_audio) g_audio->add(this);
}

void AudioSource::onDisabled() {
    stop();
    if (g_audio) g_audio->remove(this);
}

void AudioSource::onRemoved() {
    stop();
    if (g_audio) g_audio->remove(this);
    // Caption lines may point at this source to follow it, so they must let go before it is
    // destroyed.
    if (CaptionFeed* captions = CaptionFeed::current()) captions->forget(*this);
}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) { g_audio = this; }

AudioSystem::~AudioSystem() {
    // A newer system may have taken over as current; destroying the older one must not clear it.
    if (g_audio == this) g_audio = nullptr;
}

AudioSystem* AudioSystem::current() { return g_audio; }

void AudioSystem::add(AudioSource* s) {
    // A source listed twice would advance twice per frame and end its clips in half the time.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::remove(AudioSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

void AudioSystem::beginFrame() {
    if (paused_ || !Engine::exists()) return;
    // Sound runs on real time: a paused game (time scale 0) still hears its music.
    double dt = Engine::current().clock().unscaledDeltaTime();
    auto advance = [&](AudioSource& s, AudioSource::Voice& v) {
        if (!v.active || !v.clip) return;
        double length = v.clip->lengthSeconds();
        v.position += dt;
        // Summed frame times can fall a hair short of the length; the tolerance ends the clip on
        // that frame and not one later.
        if (v.position < length - 1e-9) return;
        if (v.loop && length > 0) {
            // Keeps the overshoot so the loop stays in time: a 2 s clip at 2.01 s goes on from
            // 0.01 s. A looping clip of zero length is stopped instead, as fmod by zero gives no
            // number.
            v.position = std::fmod(v.position, length);
        } else {
            s.stopVoice(v);
            v.position = 0;
        }
    };
    for (AudioSource* s : sources_) {
        // The main voice stays in place when it ends, inactive and back at 0; only one-shots are
        // erased.
        advance(*s, s->main_);
        for (auto& v : s->oneShots_) advance(*s, v);
        s->oneShots_.erase(std::remove_if(s->oneShots_.begin(), s->oneShots_.end(), [](auto& v) { return !v.active; }),
                           s->oneShots_.end());
    }
}

const AudioListener* sceneListener(const Scene& scene) {
    // A scene's structure version is never that of another scene, so the pointer kept is checked
    // only while the scene it came from is unchanged.
    static const AudioListener* kept = nullptr;
    static uint64_t keptVersion = 0;
    // The order matters: the version is compared before kept is followed, as a changed tree may
    // have destroyed that listener. While no listener is found, every call searches again.
    if (!kept || scene.structureVersion() != keptVersion || !kept->object().activeInHierarchy()) {
        kept = scene.findComponent<AudioListener>();
        keptVersion = scene.structureVersion();
    }
    return kept;
}

void AudioSystem::render() {
    if (!device_ || !Engine::exists() || !Engine::current().scene()) return;
    if (const AudioListener* listener = sceneListener(*Engine::current().scene())) {
        Object& o = listener->object();
        device_->setListener(o.position(), o.forward(), o.up());
    }
    for (AudioSource* s : sources_) {
        Vec3 p = s->object().position();
        // The main voice's volumeScale is set to 1 by play(), so it is left out here. Sending the
        // volume each frame is what makes a change to it heard in a voice already playing.
        if (s->main_.active && s->main_.deviceId >= 0) device_->updateVoice(s->main_.deviceId, s->volume, p);
        for (auto& v : s->oneShots_)
            if (v.deviceId >= 0) device_->updateVoice(v.deviceId, s->volume * v.volumeScale, p);
    }
}

void AudioSystem::sceneUnloading(Scene&) {
    // The scene's sources stop with it; onDisabled takes them out one by one.
}

void AudioSystem::setPaused(bool paused) {
    // Both halves must stop together: beginFrame holds the positions while the device holds the
    // sound, so they agree again on resuming.
    paused_ = paused;
    if (device_) device_->setPaused(paused);
}

void registerAudioTypes(Registry& r) {
    r.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnStart", &AudioSource::playOnStart)
        .field("spatial", &AudioSource::spatial)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .operation("Play", &AudioSource::play)
        .operation("Stop", &AudioSource::stop);
    r.add<AudioListener>("AudioListener");
}

}  // namespace hm
