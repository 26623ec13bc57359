#include "platform/render/Light.h"

#include <cmath>

namespace hm {

namespace {
float hashTime(uint32_t n) {
    n = (n << 13U) ^ n;
    n = n * (n * n * 15731U + 789221U) + 1376312589U;
    return float(n & 0x7fffffffU) / float(0x7fffffff);
}
}  // namespace

float Light::intensityAt(double seconds, uint32_t seed) const {
    if (flicker <= 0) return intensity;
    // A slow waver plus short drop-outs, as a loose contact does: values of a step function at
    // 12 Hz blended into one another, and now and then a near blackout.
    double t = seconds * 12.0;
    auto step = uint32_t(int64_t(std::floor(t)) & 0x7fffffff);
    float blend = float(t - std::floor(t));
    float a = hashTime(step * 2654435761u + seed), b = hashTime((step + 1) * 2654435761u + seed);
    float wave = a + (b - a) * blend;
    float dropout = hashTime(step * 97u + seed * 31u) > 0.92f ? 0.15f : 1.0f;
    float level = (1 - flicker * 0.5f) + flicker * 0.5f * wave;
    return intensity * level * (flicker > 0.3f ? dropout : 1.0f);
}

}  // namespace hm
