#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

// A lamp in the house, or the player's torch: a point light shines all round, a spot light along
// its object's forward (+Z) within a cone. Light fades to nothing at range.
class Light : public Component {
  public:
    std::string kind = "point";     // "point" or "spot"
    Vec3 color{1.0f, 0.78f, 0.5f};  // linear RGB, a tired tungsten bulb
    float intensity = 1;            // multiplier of color
    float range = 6;                // m, where the light has faded out
    float spotAngle = 50;           // full cone angle in degrees (spot)
    float flicker = 0;              // 0 steady .. 1 a failing bulb that stutters

    bool isSpot() const { return kind == "spot"; }
    // Intensity at a moment, with this light's flicker applied (deterministic in time, so
    // screenshots repeat). seed tells lights apart.
    float intensityAt(double seconds, uint32_t seed) const;
};

}  // namespace hm
