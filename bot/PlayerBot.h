#pragma once
#include <functional>
#include <string>
#include <vector>

#include "bot/BotControls.h"
#include "bot/BotSenses.h"
#include "bot/EnemyWatch.h"
#include "bot/ItemHand.h"
#include "bot/LevelTasks.h"
#include "bot/PathFollower.h"
#include "bot/RoutePlanner.h"

namespace hm {

class Engine;

// Plays a level as a player would, through the player's inputs only: reads the task, walks the
// house to the task objects in the order the rule needs (opening doors and padlocks on the way),
// and keeps out of the enemy's sight, hiding in a bed or waiting out of view when it comes and
// going on once it has passed.
class PlayerBot {
  public:
    enum class Mode {
        Task,    // on the way to the next task object, or using it
        Hold,    // standing out of sight until the way is clear
        Evade,   // on the way to a spot out of sight
        Flee,    // hunted: running for a bed
        Hidden,  // in a bed
    };

    explicit PlayerBot(Engine& engine);

    // After the level's first frame: looks at the level and reads its task (opening the tasks
    // window as a player would, and closing it again). False, with the reason, when the level
    // cannot be played.
    bool begin(std::string& error);
    // Before every frame: looks, decides and acts for that frame. `dt` is the frame's time.
    void beforeFrame(float dt);

    LevelRule rule() const { return rule_; }
    Mode mode() const { return mode_; }
    // What it is busy with, for progress lines ("collect Key", "hidden", ...).
    std::string activity() const;

    // Pieces, for tests and tools.
    const BotSenses& senses() const { return senses_; }
    const RoutePlanner& routes() const { return routes_; }
    PathFollower& follower() { return follower_; }
    BotControls& controls() { return controls_; }
    // Goes to a point as the task walk does (doors and all); no task steps are taken meanwhile.
    void walkTo(const Vec3& point);
    // Whether a danger check runs (off: walks regardless of the enemy).
    void setCaution(bool on) { caution_ = on; }
    // Told of every change of mode and step, with the time and where the player and the enemy are.
    void setTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

  private:
    struct Refuge {
        Vec3 spot{0};
        int bed = -1;  // index into the senses' beds, or -1 for a spot on the floor
        std::vector<Vec3> route;
    };

    void assess();
    void actTask(float dt);
    void actWalkOnly(float dt);
    bool settleTaskStep(const TaskStep& step, float dt);
    void reenter(const Vec3& target, float dt);
    void actAtStepPlace(const TaskStep& step, const Vec3& target, float dt);
    void actHold(float dt);
    void actEvade(float dt);
    void actFlee(float dt);
    void actHidden(float dt);

    void setMode(Mode m);
    bool planTo(const Vec3& target, float arriveRadius);
    bool stepTarget(const TaskStep& step, Vec3& target, float& arrive);
    void stepDone();
    void insertPadlock(int door);
    Object* padlockFor(const TaskStep& step) const;

    // Danger: whether the enemy, where it is and where it will be over `horizon` seconds, sees
    // any of these spots.
    bool seenAny(const std::vector<Vec3>& spots, float horizon) const;
    bool tooClose(const Vec3& enemy, const Vec3& spot) const;
    // The same for where it is likely to be (on along its way), not where it might be.
    bool seenSoon(const std::vector<Vec3>& spots, float horizon) const;
    bool routeAheadSeen() const;
    // The enemy comes straight at the bot from near by, with no wall between.
    bool comingStraight() const;
    bool findRefuge(bool hunted, Refuge& out);
    bool tryHide();
    bool hurry() const;
    // An open door near by with the enemy on its far side, or -1.
    int doorToShut() const;
    // One frame of shutting it; true once it is shut (or given up).
    bool shutDoor(int door, float dt);
    void watchEnemy(float dt);
    // The hands: takes up a loose item near the way (true while busy with it), throws it at a
    // hunting enemy in range (true while aiming), and tells a stunned enemy by its standing still.
    bool arm(float dt);
    bool tryThrow(float dt);
    void watchStun();
    void backAway(float dt);
    bool stunned() const { return now_ < stunnedUntil_; }
    void note(const std::string& what) const;

    Engine& engine_;
    BotSenses senses_;
    BotControls controls_;
    RoutePlanner routes_;
    PathFollower follower_;
    EnemyWatch watch_;
    ItemHand hand_;

    LevelRule rule_ = LevelRule::Activation;
    std::vector<TaskStep> steps_;
    size_t step_ = 0;
    bool caution_ = true;
    bool walkOnly_ = false;
    Vec3 walkGoal_{0};

    Mode mode_ = Mode::Task;
    double now_ = 0;
    double modeSince_ = 0;
    float sinceAssess_ = 1e9f;
    float sinceReplan_ = 0;
    bool routeValid_ = false;
    float atGoalFor_ = 0;    // s at a step's place without its offer
    bool reentering_ = false;
    Vec3 reenterFrom_{0};
    float clearFor_ = 0;     // s the way has been clear while holding or hidden
    Refuge refuge_;
    int fleeBed_ = -1;
    double planRetryAt_ = -1e9;
    std::vector<Vec3> holdRoute_;  // the way ahead as last planned while holding
    bool holdRouteOk_ = false;
    double holdRouteAt_ = -1e9;
    Vec3 holdRouteFrom_{0};
    int shutting_ = -1;  // the door being shut while holding
    float shutFor_ = 0;
    double shutClickedAt_ = -1e9;
    int gaveUpDoor_ = -1;
    double gaveUpAt_ = -1e9;
    Object* armItem_ = nullptr;  // the item being fetched
    Vec3 armStand_{0};
    double armSince_ = 0;
    double armAt_ = -1;  // when the bot came to its side
    double nextArmLook_ = 0;
    bool throwing_ = false;
    double throwSince_ = 0;
    double thrownAt_ = -1e9;
    double hitDueAt_ = -1e9;  // when the last throw should have reached it
    double stunnedUntil_ = -1e9;
    mutable std::vector<Vec3> scratch_, enemySpots_;
    mutable double spotsTime_ = -1;
    mutable float spotsHorizon_ = -1;
    std::function<void(const std::string&)> trace_;
};

}  // namespace hm
