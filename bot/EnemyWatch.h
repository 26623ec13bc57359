#pragma once
#include <array>
#include <vector>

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
    // A shut door on its way is where the guess stops: until it opens the door it sees nothing
    // behind it, and the door's opening is there to be seen.
    Vec3 predict(const RoutePlanner& routes, float seconds, const BotSenses* senses = nullptr) const;
    // Where it may be within `seconds`: where it is, on along its way and a little to either
    // side; standing still, a short walk any way (a pause at one of its stops ends with a turn).
    void possible(const RoutePlanner& routes, float seconds, std::vector<Vec3>& out,
                  const BotSenses* senses = nullptr) const;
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
