#pragma once
#include "platform/core/Component.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Math.h"

namespace hm {

class Object;

// The catch's close-up of the enemy's face. It stands where the enemy's template puts it while
// nothing solid is between it and the face; where the house is in the way (the floor above a
// flight of stairs, a wall beside it, a low ceiling) it turns round the face to the nearest clear
// side, or comes closer along its line, so the lens never sits in or behind a wall.
class CatchCamera : public Component {
  public:
    Object* face = nullptr;    // what the close-up shows
    LayerMask blockingLayers;  // what it may not stand in or look through
    float clearance = 0.12f;   // m kept free round the lens: its near plane's corners stay out of walls

    // Places the camera for the enemy's pose now.
    void follow();

    void onEnabled() override;  // the catch's own frame already shows the close-up
    void onLateUpdate() override;

  private:
    struct Pose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    // How far from the face, along `offset`, the lens can stand.
    float clearDistance(const Vec3& from, const Vec3& offset, Vec3& direction) const;

    bool haveWanted_ = false;
    Pose wanted_;             // the template's place, relative to the parent
    size_t lastTurn_ = 0;     // kept while no other is clearly better, so the view does not hop
};

}  // namespace hm
