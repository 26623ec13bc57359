#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

// Per-scene look of the air: ambient light, fog and the finishing touches on the picture.
// The renderer uses the first active one in the scene, defaults when there is none.
class SceneLighting : public Component {
  public:
    Vec3 ambientColor{0.035f, 0.04f, 0.055f};  // linear RGB, a cold moonlit dark
    float ambientIntensity = 1;
    Vec3 fogColor{0.008f, 0.009f, 0.012f};  // linear RGB
    float fogDensity = 0.09f;               // per metre, squared-exponential fog
    float exposure = 1.2f;                  // brightness before tone mapping
    float vignette = 0.45f;                 // 0 none .. 1 heavy darkening at the picture's edges
    float grain = 0.035f;                   // film grain amount, also hides banding in the dark
};

}  // namespace hm
