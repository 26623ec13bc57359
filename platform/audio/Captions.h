#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace hm {

class AudioSource;
class AudioListener;

// The sounds that carry danger or news, and where one came from as the listener hears it.
enum class CaptionKind { EnemySteps, DoorOpens, DoorCloses, GlassBreaks, ChaseStarts, ChaseEnds, Growl };
enum class CaptionDirection { None, Ahead, Left, Right, Behind, Above, Below };

struct CaptionChoice {
    bool shown = false;
    CaptionKind kind = CaptionKind::EnemySteps;
    CaptionDirection direction = CaptionDirection::None;
};

// What the listener is and knows when a clip starts.
struct CaptionContext {
    Vec3 listenerPosition{0};
    Vec3 listenerForward{0, 0, 1};
    bool chaseOn = false;  // the chase music is playing
};

// What a clip that starts playing at a place gives: the enemy's steps (with their direction) while
// they are within the source's hearing distance, a door or breaking glass within a few rooms,
// the chase music starting and giving way to the level's music again, the catch's growl. A door
// the listener works itself is no news, so ownSound leaves it out.
CaptionChoice chooseCaption(std::string_view clip, bool spatial, const Vec3& source, float hearingDistance,
                            bool ownSound, const CaptionContext& context);
// Where a sound at `source` is for a listener at `at` looking along `forward`: above or below when
// it is most of a storey away in height, else ahead, left, right or behind.
CaptionDirection directionOf(const Vec3& source, const Vec3& at, const Vec3& forward);
// Text keys: "caption.steps_left", "caption.door_opens", ...
std::string captionTextKey(const CaptionChoice& c);

// The captions now shown, newest last, each fading out a few seconds after its sound started; a
// sound of a kind already shown refreshes that line (steps come one after the other). It hears
// every clip the audio sources start. A line that tells a direction keeps telling where its source
// is now for the way the listener faces now: after a turn, steps on the left are on the right.
class CaptionFeed : public Subsystem {
  public:
    static constexpr double kShownSeconds = 3.0;  // full, then it fades
    static constexpr double kFadeSeconds = 0.8;
    static constexpr size_t kMaxLines = 3;

    struct Line {
        CaptionKind kind;
        std::string text;
        double age = 0;  // s of real time since its sound
        CaptionDirection direction = CaptionDirection::None;  // the one its text tells
        Vec3 place{0};                                        // where its source is, or last was
        const AudioSource* source = nullptr;                  // followed while it is there
        float alpha() const;
    };

    explicit CaptionFeed(Engine& engine);
    ~CaptionFeed() override;
    CaptionFeed(const CaptionFeed&) = delete;
    CaptionFeed& operator=(const CaptionFeed&) = delete;
    static CaptionFeed* current();

    bool enabled = true;
    // Held while a window holds the screen or the level is decided: what is shown goes, and no
    // sound adds a line (the chase is still followed) until it is let go.
    void setHeld(bool held);
    bool held() const { return held_; }
    // Localised text of a key; the key itself when unset.
    std::function<std::string(const std::string& key)> translate;

    void heard(const AudioSource& source, const SharedClip& clip);
    // The source goes: its lines keep the place it was last at.
    void forget(const AudioSource& source);
    const std::vector<Line>& lines() const { return lines_; }

    void beginFrame() override;
    // After the frame's turns and moves, before anything draws: directions as they are now.
    void render() override;
    void sceneUnloading(Scene&) override;

  private:
    void setText(Line& line, const CaptionChoice& choice);
    const AudioListener* listener() const;
    Engine& engine_;
    std::vector<Line> lines_;
    bool chaseOn_ = false;
    bool held_ = false;
};

}  // namespace hm
