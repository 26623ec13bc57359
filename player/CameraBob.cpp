#include "player/CameraBob.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hm {

namespace {
constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
}  // namespace

void HeadBob::Setup(const Object& camera, float interval) {
    rest_ = camera.localPosition();
    interval_ = interval > 0 ? interval : 1.0f;
    cycleX_ = 0;
}

Vec3 HeadBob::DoHeadBob(float speed, float stepTime) {
    // The footstep cycle advances by the same speed, so one sway spans two step intervals and the
    // head is lowest as each foot comes down.
    cycleX_ += speed * stepTime / (2.0f * interval_);
    cycleX_ -= std::floor(cycleX_);
    // Walking gives the full bob; running a little more, creeping less.
    const float amplitude = std::clamp(speed / referenceSpeed, 0.0f, 1.5f);
    const float sway = std::sin(kTwoPi * cycleX_);
    const float rise = 0.5f * (1.0f - std::cos(kTwoPi * verticalToHorizontalRatio * cycleX_));
    return {rest_.x + sway * horizontalRange * amplitude, rest_.y - rise * verticalRange * amplitude,
            rest_.z};
}

Routine LandingDip::DoBobCycle() {
    const unsigned mine = ++generation_;
    Engine& engine = Engine::current();
    const double start = engine.clock().gameTime();
    for (;;) {
        if (mine != generation_) co_return;  // a later landing took over
        const float t = float(engine.clock().gameTime() - start);
        if (t >= 2.0f * duration || duration <= 0) {
            offset_ = 0;
            co_return;
        }
        // Half a sine: eases down to the bottom at `duration`, and back up as long again.
        offset_ = amount * std::sin(kPi * t / (2.0f * duration));
        co_await WaitFrame{};
    }
}

}  // namespace hm
