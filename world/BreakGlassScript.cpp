#include "world/BreakGlassScript.h"

#include <algorithm>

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

namespace {
RigidBody* bodyOf(Collider& c) {
    RigidBody* body = c.attachedBody();
    return body ? body : c.object().getComponentInParent<RigidBody>();
}
}  // namespace

void BreakGlassScript::onTriggerEnter(Collider& other) {
    if (isBroken || !other.object().compareTag("Pick")) return;
    RigidBody* body = bodyOf(other);
    if (!body) return;
    // A held item has its gravity off; only loose items break the pane, however slowly. One held
    // against the pane is watched: let go there, it breaks the pane as it falls or flies.
    if (!body->useGravity) {
        if (std::find(heldInside_.begin(), heldInside_.end(), &other) == heldInside_.end())
            heldInside_.push_back(&other);
        return;
    }
    breakPane();
}

void BreakGlassScript::onTriggerLeave(Collider& other) {
    heldInside_.erase(std::remove(heldInside_.begin(), heldInside_.end(), &other), heldInside_.end());
}

void BreakGlassScript::onPhysicsStep() {
    if (isBroken || heldInside_.empty()) return;
    for (Collider* c : heldInside_) {
        // Removed objects stay in memory until the scene ends; their leave event is still to come.
        if (c->removed() || !c->object().activeInHierarchy()) continue;
        RigidBody* body = bodyOf(*c);
        if (body && body->useGravity) {
            breakPane();
            return;
        }
    }
}

void BreakGlassScript::breakPane() {
    heldInside_.clear();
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
