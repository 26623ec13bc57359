#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

// The surfaces a house is made of. The index is what vertices and the renderer's shader use, so the
// order here is fixed; the fragment shader draws each one's procedural detail.
enum class Surface : int {
    Plaster,    // walls and ceilings: mottled, water stains low on the wall
    Wallpaper,  // stripes with a faded damask motif
    Wood,       // furniture: grain along u
    WoodFloor,  // planks along u, staggered joints, gaps
    Metal,      // brushed, dull: hinges, padlocks, cans, keys
    Glass,      // transparent, blended
    Fabric,     // woven: mattresses, curtains, bags
    Paper,      // book pages, labels
    Ceramic,    // glazed: vases, tiles of a sink
    Skin,       // the enemy: pale, blotched, waxy
    Void,       // pure black: the enemy's eye sockets and mouth, the inside of things
    Food,       // dough of a donut
    Icing,      // glossy sugar coat
    Carpet,     // worn rug with a border pattern
    Tile,       // square tiles with grout lines
    Brick,      // running-bond bricks
    Stone,      // rough stone: cellars, hearths
    Bulb,       // the glowing part of a lamp
    Leather,    // book covers, chair seats
    Brass,      // warm polished metal: knobs, key, padlock body
    Count
};

// How a surface looks before procedural detail: colours are linear RGB.
struct SurfaceLook {
    const char* name;
    Vec3 baseColor;
    float roughness;     // 0 mirror .. 1 chalk
    float metallic;      // 0 dielectric .. 1 metal: tints highlights with the base colour
    float opacity;       // 1 opaque; below 1 the surface is drawn blended after opaque ones
    float patternScale;  // size of the procedural detail in metres (plank width, stripe width, ...)
};

// The look of a surface by index; indices out of range give plaster's.
const SurfaceLook& surfaceLook(int surface);
// The index of a surface name ("wood_floor"), or -1 when there is no such surface.
int surfaceIndex(const std::string& name);
// Every surface name in index order, for content checks and the renderer's uniforms.
const std::vector<std::string>& surfaceNames();
inline int surfaceCount() {
    return int(Surface::Count);
}
// A surface is transparent when its opacity is below 1 (glass).
bool surfaceIsTransparent(int surface);

}  // namespace hm
