#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlRendererParts.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"

namespace hm {

using namespace gldetail;

namespace {

constexpr size_t kMostFrameLights = 255;  // a light set holds byte indices
constexpr int kMostSpots = 2;             // lights of a draw that may be spots

// How much of a light is left at a distance: the shaders' fall-off.
float falloff(float distance, float range) {
    float x = distance / range;
    x *= x;
    const float window = std::clamp(1 - x * x, 0.0f, 1.0f);
    return window * window / (0.3f * distance * distance + 1);
}

}  // namespace

uint32_t GlRenderer::LightSet::key() const {
    uint32_t k = count;
    for (int i = 0; i < count; ++i) k = k * 251u + index[i] + 1u;
    return k;
}

void GlRenderer::gatherLights(const Camera& camera, const Frustum& frustum) {
    frameLights_.clear();
    const Object& eye = camera.object();
    uint32_t seed = 1;
    for (Light* light : lights_) {
        ++seed;  // counted over every light, so a light's flicker does not depend on what is in view
        if (frameLights_.size() >= kMostFrameLights) break;
        const Object& o = light->object();
        const Vec3 position = o.position();
        const float range = std::max(0.01f, light->range);
        if (!frustum.intersectsSphere(position, range)) continue;
        const float intensity = light->intensityAt(time_, seed);
        if (intensity <= 0) continue;
        FrameLight f;
        f.spot = light->isSpot();
        // The torch rides on the camera: whatever it reaches, it lights first.
        f.torch = f.spot && (&o == &eye || o.isDescendantOf(&eye));
        const Vec3 color = light->color * intensity;
        f.brightness = color.r * 0.3f + color.g * 0.6f + color.b * 0.1f;
        const float cosine = std::cos(glm::radians(std::clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f));
        f.position = Vec4(position, range);
        f.color = Vec4(color, f.spot ? 1.0f : 0.0f);
        f.direction = Vec4(glm::normalize(o.forward()), cosine);
        frameLights_.push_back(f);
    }
}

GlRenderer::LightSet GlRenderer::chooseLights(const Vec3& lo, const Vec3& hi) const {
    // The lights that reach the bounds, by how much of them is left at its nearest point; the
    // programs take a cone on their first two lights only, so two spots at most.
    LightSet set;
    float scores[kLightsPerDraw] = {};
    for (size_t i = 0; i < frameLights_.size(); ++i) {
        const FrameLight& f = frameLights_[i];
        const float range = f.position.w;
        const float d = distanceToBox(Vec3(f.position), lo, hi);
        if (d >= range) continue;
        if (f.spot) {
            int spots = 0;
            for (int k = 0; k < set.count; ++k) spots += frameLights_[set.index[k]].spot ? 1 : 0;
            if (spots == kMostSpots) continue;
        }
        const float score = f.torch ? 1e30f : f.brightness * falloff(d, range);
        int at = set.count;
        if (at == kLightsPerDraw) {
            if (score <= scores[kLightsPerDraw - 1]) continue;
            --at;
        } else {
            ++set.count;
        }
        for (; at > 0 && scores[at - 1] < score; --at) {
            scores[at] = scores[at - 1];
            set.index[at] = set.index[at - 1];
        }
        scores[at] = score;
        set.index[at] = uint8_t(i);
    }
    spotsFirst(set);
    return set;
}

void GlRenderer::spotsFirst(LightSet& set) const {
    // An insertion sort of at most four: the library's stable partition may allocate.
    for (int i = 1; i < set.count; ++i)
        for (int k = i; k > 0 && frameLights_[set.index[k]].spot && !frameLights_[set.index[k - 1]].spot; --k)
            std::swap(set.index[k], set.index[k - 1]);
}

bool GlRenderer::joinLights(const LightSet& a, const LightSet& b, LightSet& out) const {
    out = a;
    int spots = 0;
    for (int i = 0; i < out.count; ++i) spots += frameLights_[out.index[i]].spot ? 1 : 0;
    for (int i = 0; i < b.count; ++i) {
        const uint8_t light = b.index[i];
        if (std::find(out.index, out.index + out.count, light) != out.index + out.count) continue;
        const bool spot = frameLights_[light].spot;
        if (out.count == kLightsPerDraw || (spot && spots == kMostSpots)) return false;
        out.index[out.count++] = light;
        spots += spot ? 1 : 0;
    }
    spotsFirst(out);
    return true;
}

}  // namespace hm
