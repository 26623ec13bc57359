#include "level_ui/SoundContr.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"

namespace hm {

void SoundContr::onCreate() {
    musicSource = object().getComponent<AudioSource>();
    // Holds only until the player controller starts and applies "MusicVolume".
    if (musicSource) musicSource->setVolume(preferences().getFloat("Volume"));
}

void SoundContr::PlayMusicSound() {
    playClip(musicClip);
}

void SoundContr::PlayCatchSound() {
    playClip(catchClip);
}

// Asked every frame: the current clip keeps playing, the other clip starts from its beginning,
// and a clip that played to its end starts again, whatever the source's loop setting.
void SoundContr::playClip(const SharedClip& clip) {
    if (!musicSource) return;
    if (musicSource->clip != clip) {
        musicSource->stop();
        musicSource->clip = clip;
    }
    if (!musicSource->isPlaying()) musicSource->play();
}

}  // namespace hm
