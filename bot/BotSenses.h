#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

class Engine;
class Object;
class Camera;
class CapsuleMover;
class DoorSwing;
class SoundContr;
class UIController;

// A doorway with its door, as a player sees it: where it is, which way it runs, whether the leaf
// stands open and whether a padlock hangs on it.
struct DoorSight {
    Object* doorway = nullptr;  // the root, at the middle of the gap on the floor
    Object* leaf = nullptr;     // the swinging part the aim must rest on
    DoorSwing* swing = nullptr;
    Vec3 middle{0};  // floor point in the middle of the gap
    Vec3 across{0};  // horizontal unit vector through the gap, from one room to the other
    float width = 1.0f;

    float openFraction() const;  // 0 shut .. 1 wide open
    bool moving() const;
    // A padlock still hangs on the leaf.
    bool padlocked() const;
    // The padlock hanging on it, if any.
    Object* padlock() const;
    // The middle of the leaf, where the aim goes to open or close it.
    Vec3 leafCentre() const;
    // The leaf's foot on the floor: from the hinge to the free edge.
    void leafLine(Vec3& hinge, Vec3& edge) const;
};

// A hiding place: the volume a player stands in to be offered the hide button.
struct BedSight {
    Object* bed = nullptr;
    Vec3 centre{0};  // of the volume
    Vec3 half{0};    // half extents of its box, world axes
};

// What a player can know, gathered once when the level starts and read as it plays: the own
// body and view, the on-screen offers and windows, the doors and beds of the house, the task
// objects, the enemy (through the minimap, its footsteps or in view) and the music.
class BotSenses {
  public:
    // False when the scene is no level a player could play (no player, interface or camera).
    bool attach(Engine& engine, std::string& error);

    Engine& engine() const { return *engine_; }
    Object& player() const { return *player_; }
    CapsuleMover& mover() const { return *mover_; }
    Object& camera() const { return *camera_; }
    UIController& ui() const { return *ui_; }

    Vec3 feet() const;   // the player's position on the floor
    Vec3 eye() const;    // the view camera's position
    float yaw() const;   // degrees: 0 looks along +Z, 90 along +X
    float pitch() const; // degrees, up positive
    float capsuleRadius() const;

    // A shown interface object (a button on offer, a notice, a window).
    bool shown(const Object* o) const;
    bool hideOffered() const;
    bool hidden() const;     // the leave-hiding button is on offer
    bool doorOffered() const;
    bool lockOffered() const;
    bool activateOffered() const;
    bool deactivateOffered() const;
    bool wonShown() const;
    bool lostShown() const;
    // The chase music is playing: something hunts the player.
    bool chaseMusic() const;
    int donuts() const;          // the count on the eat button
    bool pickOffered() const;
    // An item is in the hands: the throw button is on offer.
    bool holding() const;
    // The throw-power bar while the throw button is held, else -1.
    float throwPowerShown() const;
    float staminaShown() const;  // the stamina bar, 0..1 (1 when the bar is hidden)

    // The text of the tasks window's task line (read while it is open), else the start panel's.
    std::string taskText() const;

    // A scene object by name that is still there (not taken, not removed).
    Object* present(const std::string& name) const;

    const std::vector<DoorSight>& doors() const { return doors_; }
    const std::vector<BedSight>& beds() const { return beds_; }
    // The loose items of the house that can be picked up and thrown.
    const std::vector<Object*>& items() const { return items_; }
    // The item in the player's hands, if any.
    Object* heldItem() const;
    // Metres per second squared, downward (positive).
    float gravity() const;
    const DoorSight* doorOfLeaf(const Object* leaf) const;

    // The enemy's body: where the minimap shows it, or its footsteps or the view give it away.
    Object* enemy() const { return enemy_; }
    // Where the enemy can be made out now, if it can: on the minimap (its mark, or the
    // floor marker when it is on another storey), by its footsteps within earshot, or in view.
    bool enemyKnown(Vec3& where) const;
    // Whether an eye at `from` has a clear line to `to` through what blocks the enemy's sight
    // (walls, floors, shut doors, furniture), ignoring the player's own body.
    bool clearLine(const Vec3& from, const Vec3& to) const;
    // No wall or floor of the house between (furniture does not count).
    bool noWallBetween(const Vec3& from, const Vec3& to) const;

  private:
    Engine* engine_ = nullptr;
    Object* player_ = nullptr;
    CapsuleMover* mover_ = nullptr;
    Object* camera_ = nullptr;
    UIController* ui_ = nullptr;
    SoundContr* music_ = nullptr;
    Object* enemy_ = nullptr;
    Object* enemyFeet_ = nullptr;  // where its minimap mark sits
    float mapHalfSize_ = 0;
    float hearing_ = 0;
    uint32_t sightMask_ = 0;
    std::vector<DoorSight> doors_;
    std::vector<BedSight> beds_;
    std::vector<Object*> items_;
};

}  // namespace hm
