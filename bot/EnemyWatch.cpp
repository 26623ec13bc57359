#include "bot/EnemyWatch.h"

#include <cmath>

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

Vec3 EnemyWatch::predict(const RoutePlanner& routes, float seconds, const BotSenses* senses) const {
    const float speed = glm::length(velocity_);
    if (seconds <= 0 || speed < 0.2f) return position_;
    // On along its way, a little past where the straight line would take it, so a doorway
    // ahead is gone through rather than walked into.
    return routes.walk(position_, position_ + velocity_ * (seconds + 1.0f), speed * seconds, senses);
}

void EnemyWatch::possible(const RoutePlanner& routes, float seconds, std::vector<Vec3>& out,
                          const BotSenses* senses) const {
    out.clear();
    out.push_back(position_);
    constexpr float kPace = 2.0f;  // m/s it walks its rounds at
    const float speed = glm::length(velocity_);
    if (speed >= 0.5f) {
        const Vec3 ahead = velocity_ / speed;
        const Vec3 side(-ahead.z, 0, ahead.x);
        for (float t = 1.0f; t <= seconds + 1e-3f; t += 1.0f) {
            const float reach = kPace * t;
            out.push_back(routes.walk(position_, position_ + ahead * (reach + 2.0f), reach, senses));
            out.push_back(routes.walk(position_, position_ + (ahead + side * 0.6f) * (reach + 2.0f), reach, senses));
            out.push_back(routes.walk(position_, position_ + (ahead - side * 0.6f) * (reach + 2.0f), reach, senses));
        }
    } else {
        for (float reach : {1.5f, 3.0f}) {
            if (reach > kPace * seconds + 1e-3f) break;
            for (int k = 0; k < 8; ++k) {
                const float a = float(k) * 0.785398f;
                out.push_back(routes.walk(position_, position_ + Vec3(std::sin(a), 0, std::cos(a)) * (reach + 2.0f), reach, senses));
            }
        }
    }
}

bool EnemyWatch::wouldSee(const BotSenses& senses, const Vec3& enemyFeet, const Vec3& feet) {
    const Vec3 eye = enemyFeet + Vec3(0, kEyeHeight, 0);
    const Vec3 body = feet + Vec3(0, 0.15f, 0);
    if (glm::distance(eye, body) > kSightRange) return false;
    return senses.clearLine(eye, body);
}

}  // namespace hm
