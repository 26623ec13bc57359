#pragma once
#include <cstdint>

#include "game/GameValues.h"
#include "platform/core/Component.h"

namespace hm {

class Object;

// Keeps the minimap camera straight above the object named "Player", after every per-frame step,
// so it shows the player's position of the same frame. Its rotation stays as the scene sets it.
class MinimapCameraScript : public Component {
  public:
    // The storey the player is on, for the whole process (written by floor zones).
    static inline int32_t& PlayerFloor = hm::PlayerFloor;

    Object* playerTransform = nullptr;  // found by name at start
    float cameraHeight = 110;           // world units above the player

    void onStart() override;
    void onLateUpdate() override;
};

}  // namespace hm
