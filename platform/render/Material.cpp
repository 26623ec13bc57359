/*
 * Holds the fixed table of surface looks and answers lookups by index and by name. A row's
 * position is its surface index, so surfaceIndex, surfaceLook and surfaceNames agree only while
 * they all read this one table, and reordering rows changes what a stored index means. Nothing
 * here changes after it is built.
 */
#include "platform/render/Material.h"

#include <array>

namespace hm {

namespace {
// Muted, aged colours: the house is lit by a few weak lamps and a torch, so albedos stay moderate
// to keep the torch from washing surfaces out.
const std::array<SurfaceLook, size_t(Surface::Count)> kLooks = {{
    {"plaster", {0.42f, 0.40f, 0.35f}, 0.95f, 0, 1, 0.6f},
    {"wallpaper", {0.26f, 0.22f, 0.15f}, 0.85f, 0, 1, 0.16f},
    {"wood", {0.20f, 0.10f, 0.05f}, 0.6f, 0, 1, 0.25f},
    {"wood_floor", {0.22f, 0.12f, 0.06f}, 0.55f, 0, 1, 0.14f},
    {"metal", {0.35f, 0.35f, 0.36f}, 0.45f, 1, 1, 0.05f},
    {"glass", {0.55f, 0.65f, 0.65f}, 0.05f, 0, 0.22f, 1},
    {"fabric", {0.35f, 0.32f, 0.28f}, 1.0f, 0, 1, 0.006f},
    {"paper", {0.55f, 0.50f, 0.40f}, 0.9f, 0, 1, 0.01f},
    {"ceramic", {0.55f, 0.55f, 0.52f}, 0.2f, 0, 1, 0.1f},
    {"skin", {0.30f, 0.29f, 0.26f}, 0.5f, 0, 1, 0.08f},
    {"void", {0.0f, 0.0f, 0.0f}, 1.0f, 0, 1, 1},
    {"food", {0.55f, 0.32f, 0.12f}, 0.8f, 0, 1, 0.02f},
    {"icing", {0.70f, 0.22f, 0.35f}, 0.25f, 0, 1, 0.01f},
    {"carpet", {0.17f, 0.045f, 0.04f}, 1.0f, 0, 1, 0.3f},
    {"tile", {0.50f, 0.50f, 0.46f}, 0.3f, 0, 1, 0.2f},
    {"brick", {0.30f, 0.12f, 0.08f}, 0.9f, 0, 1, 0.22f},
    {"stone", {0.25f, 0.24f, 0.22f}, 0.95f, 0, 1, 0.5f},
    {"bulb", {1.0f, 0.85f, 0.6f}, 0.3f, 0, 1, 1},
    {"leather", {0.15f, 0.07f, 0.04f}, 0.55f, 0, 1, 0.02f},
    {"brass", {0.55f, 0.40f, 0.15f}, 0.3f, 1, 1, 0.05f},
}};
}  // namespace

const SurfaceLook& surfaceLook(int surface) {
    // An index out of range falls back to plaster, including the -1 that surfaceIndex gives for an
    // unknown name.
    if (surface < 0 || surface >= int(kLooks.size())) return kLooks[0];
    return kLooks[size_t(surface)];
}

int surfaceIndex(const std::string& name) {
    for (size_t i = 0; i < kLooks.size(); ++i)
        if (name == kLooks[i].name) return int(i);
    // Names must match exactly, case included.
    return -1;
}

const std::vector<std::string>& surfaceNames() {
    // Built on the first call and kept, so the returned reference stays valid; entry i names
    // surface i.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (auto& l : kLooks) out.emplace_back(l.name);
        return out;
    }();
    return names;
}

bool surfaceIsTransparent(int surface) {
    // An unknown surface is judged as plaster, through the same fallback.
    return surfaceLook(surface).opacity < 1;
}

}  // namespace hm
