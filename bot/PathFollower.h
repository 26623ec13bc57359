#pragma once
#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

class BotSenses;
class BotControls;

// Turns the view toward a point at a hand's pace; returns the remaining angle, degrees.
float lookToward(const BotSenses& senses, BotControls& controls, const Vec3& point, float dt);
// The same for a heading only (the view levels out).
// `rate` is the hand's pace in degrees per second (0: the usual one).
float turnToward(const BotSenses& senses, BotControls& controls, float yawDegrees, float pitchDegrees, float dt,
                 float rate = 0);

// Walks a route of corners with the movement stick, looking where it goes; stops short of a shut
// door on the way, looks at it, presses the door button when it is offered and goes on once it
// stands open. Stairs are walked like floors.
class PathFollower {
  public:
    enum class State {
        Idle,      // no route
        Walking,   // on the way (or busy with a door)
        Arrived,   // at the last corner
        Padlocked, // a padlocked door is in the way: blockedDoor() says which
        Stuck,     // no headway for a while: plan again from here
    };

    // A new route; the last corner counts as reached within `arriveRadius` metres.
    void start(std::vector<Vec3> corners, float arriveRadius = 0.3f);
    void stop();
    bool active() const { return state_ == State::Walking; }
    State state() const { return state_; }

    // One frame of walking: sets the stick and the look, and clicks a door's button. `run`
    // holds the run button wherever the way runs straight ahead.
    State update(const BotSenses& senses, BotControls& controls, float dt, bool run);

    const std::vector<Vec3>& corners() const { return corners_; }
    // The route still to walk, from `from` on.
    void remaining(const Vec3& from, std::vector<Vec3>& out) const;
    float remainingLength(const Vec3& from) const;
    int blockedDoor() const { return blockedDoor_; }
    bool busyWithDoor() const { return doorWaiting_ >= 0; }
    // Asked before a shut door on the way is opened, with the door and how far along the
    // remaining route its gap is; false waits in front of it (empty: always open).
    void setDoorGate(std::function<bool(int door, float at)> gate) { doorGate_ = std::move(gate); }
    // On a flight of stairs: the stretch being walked climbs or falls.
    bool onFlight() const;

  private:
    // The steps of one frame's walk.
    void passCorners(const BotSenses& senses, const Vec3& feet);
    // A shut door on the next stretch, or an open leaf across it: true while this frame goes to it.
    bool dealWithDoorAhead(const BotSenses& senses, BotControls& controls, const Vec3& feet, float dt);
    bool dealWithLeafInWay(const BotSenses& senses, BotControls& controls, const Vec3& feet, float dt);
    void walkOn(const BotSenses& senses, BotControls& controls, const Vec3& feet, float dt, bool run);

    std::vector<Vec3> corners_;
    size_t next_ = 0;
    float arriveRadius_ = 0.3f;
    State state_ = State::Idle;
    int blockedDoor_ = -1;
    int doorWaiting_ = -1;       // the door being opened
    float doorClickedAgo_ = 1e9f; // s since its button was pressed
    float doorWait_ = 0;          // s spent at that door
    int leafInWay_ = -1;          // an open door whose leaf stands across the way, being shut
    float leafClickedAgo_ = 1e9f;
    float leafWait_ = 0;
    int gaveUpLeaf_ = -1;  // a leaf that would not shut, left alone for a while
    float gaveUpLeafFor_ = 0;
    // Headway: where the player was when last checked, and how long ago.
    Vec3 checkPoint_{0};
    float sinceCheck_ = 0;
    int stalls_ = 0;
    float dodgeFor_ = 0;   // s left of a step aside
    float dodgeSide_ = 1;  // which side: +1 left of the way, -1 right
    mutable std::vector<Vec3> scratch_;
    std::function<bool(int, float)> doorGate_;
};

}  // namespace hm
