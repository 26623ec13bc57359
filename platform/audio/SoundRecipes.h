#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"

namespace hm {

// Sound recipes are TOML: one table per clip, each with layers that are mixed together.
//
//   [door_close]
//   length = 0.7            # seconds (required)
//   sample_rate = 44100     # optional, default 44100
//   loop = false            # optional: rendered so the end joins the start
//   seed = 3                # optional: all jitter and noise come from it
//   peak = 0.9              # optional: loudest sample after normalising, at most 0.99
//   transpose = 0           # optional: semitones for every pitch
//   base = "other_clip"     # optional: start from another clip; keys given here replace its keys,
//                           # and layers given here replace all of its layers
//
//   [[door_close.layer]]
//   wave = "sine"           # sine, triangle, saw, square or noise (required)
//   pitch = 55              # Hz or a note name such as "A2" or "C#4" (oscillators without a sequence)
//   start = 0.0             # seconds into the clip
//   length = 0.4            # seconds per hit or note; default: the envelope's length, else to the end
//   volume = 1.0
//   duty = 0.5              # square only
//   unison = 3              # detuned copies, for pads
//   detune = 0.2            # semitones between the outermost copies
//   sweep = { to = 35, time = 0.2 }          # pitch glide (time 0 or absent: the whole hit)
//   vibrato = { rate = 5, depth = 0.3 }      # depth in semitones; wander = true for a random drift
//   tremolo = { rate = 8, depth = 0.5 }      # depth 0..1 of the level; wander as for vibrato
//   filter = { type = "lowpass", cutoff = 300, q = 0.7, to = 120, time = 0.3 }
//                           # or a list of them, applied in order; types: lowpass, highpass, bandpass
//                           # (two-pole, q sets resonance), onepole_lowpass, onepole_highpass
//   envelope = { attack = 0.001, decay = 0.3 }                            # exp: decay is the time to -60 dB
//   envelope = { attack = 0.01, decay = 0.1, sustain = 0.6, release = 0.2 }  # adsr
//                           # type = "adsr" or "exp" may be given; without it, sustain or release means adsr
//   repeat = { count = 4, spacing = 0.2, jitter = 0.3, spacing_scale = 0.7, falloff = 0.6 }
//   pitch_jitter = 1.0      # semitones of seeded random detune per hit or note
//   volume_jitter = 0.2     # 0..1, seeded random quietening per hit or note
//   drive = 2.0             # saturation
//   sequence = { tempo = 60, root = "A2", step = 4, gate = 0.9, cycle = true,
//                notes = [[0, 7, 12], [], 3, [-2, 5]] }   # semitones above root; a list is a chord,
//                                                        # [] a rest; step is beats per entry
//
// Parses recipe text. Problems are added to `errors` as "file:line: clip: what is wrong"; only clips
// without problems are added to `recipes`. Returns true when the whole text is free of problems.
// Never throws.
bool parseSoundRecipes(std::string_view text, std::string_view sourceName, std::vector<SoundRecipe>& recipes,
                       std::vector<std::string>& errors);

// Every clip of the game, rendered once from the recipe file at start-up and shared by name.
class SoundLibrary {
  public:
    // Reads and renders the recipe file. On any problem returns false, keeps the clips it had, and lists
    // what is wrong in errors() (also written to the development log).
    bool loadFile(const std::string& path);
    // The same from text in memory; `sourceName` stands for the file name in messages.
    bool loadText(std::string_view text, std::string_view sourceName = "sounds");

    // The clip of that name, or nullptr when there is none.
    SharedClip get(std::string_view name) const;
    // The recipe a clip was rendered from, or nullptr.
    const SoundRecipe* recipe(std::string_view name) const;
    // Clip names in alphabetical order.
    std::vector<std::string> names() const;
    std::size_t size() const { return clips_.size(); }

    // What was wrong with the last load; empty after a good one.
    const std::vector<std::string>& errors() const { return errors_; }
    // Wall-clock milliseconds the last good load spent rendering.
    double lastRenderMilliseconds() const { return renderMilliseconds_; }

  private:
    struct Entry {
        SoundRecipe recipe;
        SharedClip clip;
    };
    std::map<std::string, Entry, std::less<>> clips_;
    std::vector<std::string> errors_;
    double renderMilliseconds_ = 0.0;
};

}  // namespace hm
