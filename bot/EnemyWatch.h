#pragma once
#include <array>

#include "platform/core/Math.h"

namespace hm {

class BotSenses;
class RoutePlanner;

// Keeps track of the enemy as far as it can be made out: where it was last, which way and how
// fast it goes, and where it will be shortly if it keeps on (sliding along walls on the plan).
// Judges whether it will see a spot: its eyes see all round but behind it, as far as walls,
// floors, shut doors and furniture let them.
class EnemyWatch {
  public:
    // Once per frame, with the frame's game time.
    void observe(const BotSenses& senses, double now);

    bool known() const { return known_; }
    // When it was last made out; a long time ago means the guesses grow wild.
    double lastSeen() const { return lastSeen_; }
    const Vec3& position() const { return position_; }
    const Vec3& velocity() const { return velocity_; }

    // Where it is likely to be `seconds` from now.
    Vec3 predict(const RoutePlanner& routes, float seconds) const;
    // Whether its eyes at `enemyFeet` would have a clear line to a player standing at `feet`.
    static bool wouldSee(const BotSenses& senses, const Vec3& enemyFeet, const Vec3& feet);

  private:
    struct Sample {
        double time = -1;
        Vec3 position{0};
    };
    std::array<Sample, 8> samples_{};
    size_t newest_ = 0;
    double lastSample_ = -1e9;
    bool known_ = false;
    double lastSeen_ = -1e9;
    Vec3 position_{0};
    Vec3 velocity_{0};
};

}  // namespace hm
