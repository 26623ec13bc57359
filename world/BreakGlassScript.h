#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace hm {

class Object;
class AudioSource;

// A pane that breaks once when a loose throwable item enters its trigger: the whole pane goes,
// the shards show for 8 s and the break sound plays at the effects volume.
class BreakGlassScript : public Component {
  public:
    Object* intactGlass = nullptr;       // first child, taken when first enabled
    Object* brokenGlass = nullptr;       // second child, hidden until the break
    AudioSource* breakSource = nullptr;  // added to this object at the break
    SharedClip breakClip;                // played once, at the break
    bool isBroken = false;               // broken for good: no more breaks or held items

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerLeave(Collider& other) override;
    void onPhysicsStep() override;

  private:
    void breakPane();
    std::vector<Collider*> heldInside_;  // carried items inside the trigger, gravity off
};

}  // namespace hm
