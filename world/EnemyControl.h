#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Routine.h"

namespace hm {

class Object;
class AudioSource;
class AnimationController;
class NavAgent;
class FirstPersonController;

// The enemy's brain: patrol among waypoints with pauses, sight of the player, the 13.5 s hunt,
// the catch, dizziness from a fast thrown item, its footsteps and the two floor markers.
class EnemyControl : public Component {
  public:
    // Tuning, from the enemy template.
    float sightRange = 30;        // m
    float catchDistance = 0.6f;   // m; start-up makes it 3.05
    LayerMask gateIgnoreLayers;   // the first sight ray passes these
    LayerMask sightIgnoreLayers;  // the second sight ray passes these; it decides what is seen
    SharedClip footstepClip;      // played again each time it ends while the enemy walks

    // References set by the level file or the template.
    std::vector<Object*> waypoints;  // patrol points; only their positions count
    Object* markerAnchor = nullptr;  // the markers copy its world position
    Object* aboveMarker = nullptr;   // shown while the enemy is on a higher floor than the player
    Object* belowMarker = nullptr;   // shown while the enemy is on a lower floor than the player
    Object* caughtObject = nullptr;  // switched on at the catch

    // References found at start.
    AudioSource* footstepSource = nullptr;              // on the enemy
    NavAgent* navAgent = nullptr;                       // on the enemy: walks it on the navigation mesh
    AnimationController* animator = nullptr;            // on the enemy: "WalkSpeed", "Dizzy"
    Object* playerTransform = nullptr;                  // the object tagged "Player"
    FirstPersonController* playerController = nullptr;  // on that object

    // State.
    int floorNumber = 1;     // storey the enemy is on; written by floor zones (a level may set the first)
    int waypointIndex = 0;   // the waypoint it walks to
    bool isChasing = false;  // the hunt drives the agent; no patrol
    bool isWaiting = false;  // pausing at a waypoint
    bool isDizzy = false;    // stunned by a thrown item, 7 to 12 s; stands still
    bool isHunting = false;  // inside a 13.5 s hunt window

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;
    void onTriggerEnter(Collider& other) override;

  private:
    void footsteps();
    void patrol();
    void sightAndHunt();
    bool sightCanMatter(float lookAngle) const;
    void placeMarker(Object* marker, bool shown);
    Routine WaitAtWaypoint();
    Routine DizzyRoutine();
    Routine HuntRoutine();
};

}  // namespace hm
