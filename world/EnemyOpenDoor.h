#pragma once
#include "platform/core/Component.h"

namespace hm {

class DoorContrScript;

// A trigger volume around a door that opens it while the enemy passes through, locked or not.
class EnemyOpenDoor : public Component {
  public:
    DoorContrScript* door = nullptr;  // first one on this object or its children, taken when first enabled

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerLeave(Collider& other) override;
};

}  // namespace hm
