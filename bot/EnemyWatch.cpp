#include "bot/EnemyWatch.h"

#include "bot/BotSenses.h"
#include "bot/RoutePlanner.h"

namespace hm {

namespace {
constexpr float kSightRange = 30.0f;     // m: it sees no farther than this
constexpr float kEyeHeight = 1.0f;       // m above its feet its look starts
constexpr double kSampleInterval = 0.15; // s between kept positions
constexpr double kVelocitySpan = 0.6;    // s over which its pace is judged
}  // namespace

void EnemyWatch::observe(const BotSenses& senses, double now) {
    Vec3 where;
    known_ = senses.enemyKnown(where);
    if (!known_) return;
    position_ = where;
    lastSeen_ = now;
    if (now - lastSample_ >= kSampleInterval) {
        newest_ = (newest_ + 1) % samples_.size();
        samples_[newest_] = {now, where};
        lastSample_ = now;
        // The pace over the last stretch: the oldest kept sample within the span.
        for (size_t k = 1; k < samples_.size(); ++k) {
            const Sample& s = samples_[(newest_ + samples_.size() - k) % samples_.size()];
            if (s.time < 0) break;
            if (now - s.time >= kVelocitySpan || k + 1 == samples_.size()) {
                velocity_ = (where - s.position) / float(std::max(1e-3, now - s.time));
                velocity_.y = 0;
                break;
            }
        }
    }
}

Vec3 EnemyWatch::predict(const RoutePlanner& routes, float seconds) const {
    if (seconds <= 0 || glm::length(velocity_) < 0.2f) return position_;
    return routes.slide(position_, position_ + velocity_ * seconds);
}

bool EnemyWatch::wouldSee(const BotSenses& senses, const Vec3& enemyFeet, const Vec3& feet) {
    const Vec3 eye = enemyFeet + Vec3(0, kEyeHeight, 0);
    const Vec3 body = feet + Vec3(0, 0.15f, 0);
    if (glm::distance(eye, body) > kSightRange) return false;
    return senses.clearLine(eye, body);
}

}  // namespace hm
