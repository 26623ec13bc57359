/*
 * Turns sounds into short lines of text as they start. AudioSource reports each started voice to
 * heard, which asks chooseCaption whether the clip is news, given its distance and whether a chase
 * is on. Lines are kept oldest first; beginFrame ages and removes them, and render rewrites those
 * with a direction as the listener or the source moves. The chase state is driven by the music
 * clips themselves.
 */
#include "platform/audio/Captions.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Scene.h"

namespace hm {

namespace {

constexpr float kNewsDistance = 14;   // m: a door or a pane this near is heard as news
constexpr float kStoreyApart = 1.8f;  // m of height: another storey, not a step on the stairs
CaptionFeed* g_feed = nullptr;

}  // namespace

CaptionDirection directionOf(const Vec3& source, const Vec3& at, const Vec3& forward) {
    Vec3 d = source - at;
    // Height is tested before the compass: steps 3 m up and 10 m to the right are "above", since
    // the way to them is another storey.
    if (d.y > kStoreyApart) return CaptionDirection::Above;
    if (d.y < -kStoreyApart) return CaptionDirection::Below;
    Vec2 flatTo(d.x, d.z), flatForward(forward.x, forward.z);
    // Nearly overhead, or with the listener looking straight up or down, there is no usable
    // bearing, and normalising a zero vector would give no number.
    if (glm::length(flatTo) < 0.5f || glm::length(flatForward) < 1e-4f) return CaptionDirection::Ahead;
    flatTo = glm::normalize(flatTo);
    flatForward = glm::normalize(flatForward);
    // The cosine of the angle off forward. The limit 0.7 lies near 45 degrees, so the circle falls
    // into four nearly equal quarters. Facing +z with the source towards +x, ahead is 0 and right
    // is 1, which gives Right.
    const float ahead = glm::dot(flatTo, flatForward);
    // Right of forward (x right, z forward, seen from above): forward turned a quarter clockwise.
    const float right = glm::dot(flatTo, Vec2(flatForward.y, -flatForward.x));
    if (ahead > 0.7f) return CaptionDirection::Ahead;
    if (ahead < -0.7f) return CaptionDirection::Behind;
    return right > 0 ? CaptionDirection::Right : CaptionDirection::Left;
}

CaptionChoice chooseCaption(std::string_view clip, bool spatial, const Vec3& source, float hearingDistance,
                            bool ownSound, const CaptionContext& context) {
    CaptionChoice c;
    const float distance = glm::length(source - context.listenerPosition);
    // A sound that is not spatial is heard everywhere, so distance does not count for it.
    auto near = [&](float range) { return !spatial || distance <= range; };
    // A prefix, so numbered or otherwise extended names of the step clips match as well.
    if (clip.starts_with("enemy_footstep")) {
        if (!near(hearingDistance)) return c;
        c.kind = CaptionKind::EnemySteps;
        c.direction = directionOf(source, context.listenerPosition, context.listenerForward);
    } else if (clip == "door_open" || clip == "door_close") {
        // The smaller range applies: a door that carries 25 m is news only within 14 m, one that
        // carries 10 m only within 10 m. Doors sounding from the listener's own object are left
        // out.
        if (ownSound || !near(std::min(hearingDistance, kNewsDistance))) return c;
        c.kind = clip == "door_open" ? CaptionKind::DoorOpens : CaptionKind::DoorCloses;
    } else if (clip == "glass_break") {
        // The larger range applies here: glass that carries 10 m is still told up to 14 m, and
        // glass that carries 25 m up to 25 m.
        if (!near(std::max(hearingDistance, kNewsDistance))) return c;
        c.kind = CaptionKind::GlassBreaks;
    } else if (clip == "chase_music") {
        if (context.chaseOn) return c;  // it starts over while the chase goes on
        c.kind = CaptionKind::ChaseStarts;
    } else if (clip == "level_music") {
        // Level music is news only when it follows a chase; at the start of a scene it gets no
        // caption.
        if (!context.chaseOn) return c;
        c.kind = CaptionKind::ChaseEnds;
    } else if (clip == "enemy_growl") {
        c.kind = CaptionKind::Growl;
    } else {
        return c;
    }
    // The early returns above skip this line, so only a clip that passed its own test is marked as
    // shown.
    c.shown = true;
    return c;
}

std::string captionTextKey(const CaptionChoice& c) {
    switch (c.kind) {
        case CaptionKind::EnemySteps:
            switch (c.direction) {
                case CaptionDirection::Left: return "caption.steps_left";
                case CaptionDirection::Right: return "caption.steps_right";
                case CaptionDirection::Behind: return "caption.steps_behind";
                case CaptionDirection::Above: return "caption.steps_above";
                case CaptionDirection::Below: return "caption.steps_below";
                default: return "caption.steps_ahead";
            }
        case CaptionKind::DoorOpens: return "caption.door_opens";
        case CaptionKind::DoorCloses: return "caption.door_closes";
        case CaptionKind::GlassBreaks: return "caption.glass_breaks";
        case CaptionKind::ChaseStarts: return "caption.chase_starts";
        case CaptionKind::ChaseEnds: return "caption.chase_ends";
        case CaptionKind::Growl: return "caption.growl";
    }
    return "";
}

float CaptionFeed::Line::alpha() const {
    // Full strength for kShownSeconds, then a straight fall to 0 over kFadeSeconds: halfway
    // through the fade it is 0.5.
    if (age <= kShownSeconds) return 1;
    return float(std::clamp(1 - (age - kShownSeconds) / kFadeSeconds, 0.0, 1.0));
}

CaptionFeed::CaptionFeed(Engine& engine) : engine_(engine) {
    lines_.reserve(kMaxLines + 1);
    // The engine calls the feed through this pointer until the destructor takes it out, so the
    // engine must outlive the feed.
    engine_.addSubsystem(this);
    g_feed = this;
    // Scripts read the newest caption's text ("" for none).
    ProcessValues::global().define("Caption", {[] {
                                                   // Looks the feed up at each read instead of
                                                   // capturing this one, so the value can still be
                                                   // read, as "", after the feed is gone. Writing is
                                                   // refused.
                                                   return Value(g_feed && !g_feed->lines().empty()
                                                                    ? g_feed->lines().back().text
                                                                    : std::string());
                                               },
                                               [](const Value&) { return false; }, [] {}});
}

CaptionFeed::~CaptionFeed() {
    engine_.removeSubsystem(this);
    if (g_feed == this) g_feed = nullptr;
}

CaptionFeed* CaptionFeed::current() { return g_feed; }

void CaptionFeed::heard(const AudioSource& source, const SharedClip& clip) {
    if (!clip) return;
    const AudioListener* listener = this->listener();
    CaptionContext context;
    context.chaseOn = chaseOn_;
    bool own = false;
    if (listener) {
        context.listenerPosition = listener->object().position();
        context.listenerForward = listener->object().forward();
        // True when the source sits on the listener's object or above it in the tree, as with a
        // player who carries the camera.
        own = listener->object().isDescendantOf(&source.object()) || &listener->object() == &source.object();
    }
    CaptionChoice c = chooseCaption(clip->name, source.spatial, source.object().position(), source.maxDistance, own,
                                    context);
    if (!c.shown) return;
    // The chase is tracked before the check for enabled and held_, so captions switched on in the
    // middle of a chase still report its end.
    if (c.kind == CaptionKind::ChaseStarts) chaseOn_ = true;
    if (c.kind == CaptionKind::ChaseEnds) chaseOn_ = false;
    if (!enabled || held_) return;
    // One line per kind: a repeated sound replaces its line, which returns as the newest with its
    // age at 0. Without this, a run of footsteps would push out everything else.
    auto same = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.kind == c.kind; });
    if (same != lines_.end()) lines_.erase(same);
    if (lines_.size() == kMaxLines) lines_.erase(lines_.begin());
    Line& line = lines_.emplace_back(Line{c.kind, {}, 0});
    setText(line, c);
    // Only lines with a direction need the source afterwards. The pointer is not owned; forget
    // clears it.
    if (c.direction != CaptionDirection::None) {
        line.place = source.object().position();
        line.source = &source;
    }
}

const AudioListener* CaptionFeed::listener() const {
    const Scene* scene = engine_.scene();
    return scene ? sceneListener(*scene) : nullptr;
}

void CaptionFeed::setText(Line& line, const CaptionChoice& choice) {
    line.direction = choice.direction;
    std::string key = captionTextKey(choice);
    // Without a translator the key itself is shown.
    line.text = translate ? translate(key) : std::move(key);
}

void CaptionFeed::forget(const AudioSource& source) {
    // The line stays and keeps the last place it was given, so its direction can still be worked
    // out.
    for (Line& l : lines_)
        if (l.source == &source) l.source = nullptr;
}

void CaptionFeed::render() {
    if (lines_.empty()) return;
    const AudioListener* listener = this->listener();
    if (!listener) return;
    const Vec3 at = listener->object().position(), forward = listener->object().forward();
    for (Line& l : lines_) {
        if (l.direction == CaptionDirection::None) continue;
        if (l.source) l.place = l.source->object().position();
        const CaptionChoice now{true, l.kind, directionOf(l.place, at, forward)};
        // The text is looked up again only when the direction changes, not every frame.
        if (now.direction != l.direction) setText(l, now);
    }
}

void CaptionFeed::beginFrame() {
    if (lines_.empty()) return;
    // Real time, so lines fade out even while the game's time stands still.
    for (Line& l : lines_) l.age += engine_.clock().unscaledDeltaTime();
    std::erase_if(lines_, [](const Line& l) { return l.age >= kShownSeconds + kFadeSeconds; });
}

void CaptionFeed::setHeld(bool held) {
    // Clears the lines at once; while held, heard adds none but still follows the chase.
    if (held) lines_.clear();
    held_ = held;
}

void CaptionFeed::sceneUnloading(Scene&) {
    lines_.clear();
    // Without this, a chase cut off by the unloading would hide the caption of the next scene's
    // first chase.
    chaseOn_ = false;
    held_ = false;
}

}  // namespace hm
