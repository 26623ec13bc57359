#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hm {

class Registry;

// Keeps an object's world rotation fixed whatever its parent does, after every frame's moves:
// a map mark on a walking figure keeps pointing the same way on the map.
class FixedHeading : public Component {
  public:
    Vec3 eulerDegrees{0};  // the world rotation kept

    void onStart() override { apply(); }
    void onLateUpdate() override { apply(); }

  private:
    void apply() { object().setRotation(quatFromEulerDegrees(eulerDegrees)); }
};

}  // namespace hm
