#pragma once
#include "platform/core/Component.h"

namespace hm {

// A trigger volume belonging to one storey: whoever enters it, enemy or player, is on that floor.
class CurFloorScript : public Component {
  public:
    int floorNumber = 1;  // the storey; greater is higher

    void onTriggerEnter(Collider& other) override;
};

}  // namespace hm
