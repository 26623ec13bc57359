#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace hm {

class AudioSource;

// A level's music: the normal clip, and the chase clip while the enemy hunts the player. The
// player controller asks for one of the two every frame; one source plays one clip at a time.
class SoundContr : public Component {
  public:
    AudioSource* musicSource = nullptr;  // the source on this object, taken at creation
    SharedClip musicClip;                // normal background music
    SharedClip catchClip;                // chase music

    // Make the clip current; start the source if it is not playing.
    void PlayMusicSound();
    void PlayCatchSound();

    void onCreate() override;

  private:
    void playClip(const SharedClip& clip);
};

}  // namespace hm
