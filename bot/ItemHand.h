#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace hm {

class BotControls;
class BotSenses;
class Object;
class RoutePlanner;

// The bot's throwing hand: takes up a loose item on its way and, when the enemy comes for it,
// throws it hard at the enemy's body, which stuns it for a while.
class ItemHand {
  public:
    enum class Throw {
        Aiming,    // turning to face it
        Charging,  // the throw button is held; let go at the power the distance needs
        Thrown,
        NoShot,    // out of range, or nothing clear to throw along
    };

    // A loose item in view, on this storey, within `maxWalk` of walk and beside `way` (the route
    // the bot is about to take), with the route to a spot next to it; null when there is none (or
    // every one near has been tried).
    Object* findItem(const BotSenses& senses, const RoutePlanner& routes, float maxWalk, const std::vector<Vec3>& way,
                     std::vector<Vec3>& route);
    // One frame of taking `item` from where the bot stands: looks at it and presses the pick
    // button once it is offered. True once the item is in the hands.
    bool take(const BotSenses& senses, BotControls& controls, Object* item, float dt);
    // Gives up on an item that could not be taken (out of reach behind something).
    void skip(Object* item) { skipped_.push_back(item); }

    // Whether a throw from here would reach the enemy, standing at `enemy` (feet) and going at
    // `velocity`: in range, with a clear arc.
    bool canHit(const BotSenses& senses, const Vec3& enemy, const Vec3& velocity) const;
    // One frame of throwing at it.
    Throw throwAt(const BotSenses& senses, BotControls& controls, const Vec3& enemy, const Vec3& velocity, float dt);
    // Lets go of the throw button without aiming further (the enemy is gone from range).
    void abort(BotControls& controls);
    bool charging() const { return charging_; }
    // Seconds the last throw takes to reach the enemy.
    float lastFlight() const { return lastFlight_; }

    // The power (0..2.3) and flight time of a throw from `from` that comes down through `to`,
    // with the view pitched `pitchDegrees`: the throw's impulse is (10 f.x, f.y + 5, 10 f.z) per
    // unit of power on a body of 1 kg. False when no power in range reaches it.
    static bool solve(const Vec3& from, const Vec3& to, float pitchDegrees, float& power, float& flight);

  private:
    bool aim(const BotSenses& senses, const Vec3& enemy, const Vec3& velocity, Vec3& target, float& power,
             float& flight) const;
    bool arcClear(const BotSenses& senses, const Vec3& from, const Vec3& target, float power) const;

    std::vector<Object*> skipped_;
    bool charging_ = false;
    float lastPower_ = -1;
    float lastFlight_ = 0;
};

}  // namespace hm
