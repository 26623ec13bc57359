#include "world/BreakGlassScript.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Preferences.h"

namespace hm {

namespace {
constexpr float kShardLifetime = 8.0f;  // s
}

void BreakGlassScript::onCreate() {
    intactGlass = object().child(0);
    brokenGlass = object().child(1);
    if (brokenGlass) brokenGlass->setActive(false);
}

void BreakGlassScript::onTriggerEnter(Collider& other) {
    if (isBroken || !other.object().compareTag("Pick")) return;
    RigidBody* body = other.attachedBody();
    if (!body) body = other.object().getComponentInParent<RigidBody>();
    // A held item has its gravity off; only loose items break the pane, however slowly.
    if (!body || !body->useGravity) return;

    if (intactGlass) intactGlass->setActive(false);
    breakSource = object().addComponent<AudioSource>();
    breakSource->spatial = true;
    breakSource->setVolume(preferences().getFloat("Volume"));
    breakSource->clip = breakClip;
    breakSource->play();
    isBroken = true;
    if (brokenGlass) {
        brokenGlass->setActive(true);
        brokenGlass->removeAfter(kShardLifetime);
    }
}

}  // namespace hm
