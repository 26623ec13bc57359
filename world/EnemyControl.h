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
    int floorNumber = 1;             // storey the enemy is on; written by floor zones
    Object* markerAnchor = nullptr;  // the markers copy its world position
    Object* aboveMarker = nullptr;   // shown while the enemy is on a higher floor than the player
    Object* belowMarker = nullptr;   // shown while the enemy is on a lower floor than the player
    Object* caughtObject = nullptr;  // switched on at the catch
    std::vector<Object*> waypoints;  // patrol points; only their positions count
    int waypointIndex = 0;
    bool isChasing = false;  // the hunt drives the agent; no patrol
    bool isWaiting = false;  // pausing at a waypoint
    bool isDizzy = false;
    bool isHunting = false;      // inside a 13.5 s hunt window
    float sightRange = 30;       // m
    float catchDistance = 0.6f;  // m; start-up makes it 3.05
    AudioSource* footstepSource = nullptr;
    LayerMask gateIgnoreLayers;   // the first sight ray passes these
    LayerMask sightIgnoreLayers;  // the second sight ray passes these; it decides what is seen
    NavAgent* navAgent = nullptr;
    Object* playerTransform = nullptr;
    AnimationController* animator = nullptr;
    FirstPersonController* playerController = nullptr;
    SharedClip footstepClip;

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;
    void onTriggerEnter(Collider& other) override;

  private:
    void footsteps();
    void patrol();
    void sightAndHunt();
    void placeMarker(Object* marker, bool shown);
    Routine WaitAtWaypoint();
    Routine DizzyRoutine();
    Routine HuntRoutine();
};

}  // namespace hm
