#pragma once
#include <vector>

#include "platform/core/Component.h"

namespace hm {

class Object;

// Says under the minimap which storey it shows: the two storeys of a house look alike from
// above. Shows one of its names, by the player's storey counted from the ground floor, which is
// the storey every level starts on (at the front door); the names are labels of their own, so
// each is translated like any other.
class MinimapStoreyLabel : public Component {
  public:
    std::vector<Object*> names;  // cellar, ground floor, first floor, second floor, ...

    void onPhysicsStep() override;
    void onLateUpdate() override;

  private:
    int physicsSteps_ = 0;
    int groundStorey_ = 0;  // the floor zone number of the ground floor; 0 until it is known
    int shown_ = -2;        // the index shown, -1 none; -2 before the first frame
};

}  // namespace hm
