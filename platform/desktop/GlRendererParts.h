#pragma once
// What the renderer's files share and nobody else needs.
#include <GLES3/gl3.h>

#include <algorithm>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Material.h"

namespace hm::gldetail {

// The depth pass takes the opaque triangles of the cells and moving meshes this near (m). Near
// the eye they cover most of the screen and hide much; further off they are small, mostly behind
// nearer ones, and the colour pass, near to far, turns away what they hide about as well, while
// laying them down first costs the main thread as much as near ones.
constexpr float kDepthPassReach = 3.0f;

// Distance from a point to a box, 0 inside it.
inline float distanceToBox(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    return glm::length(glm::max(glm::max(lo - p, p - hi), Vec3(0)));
}

// The order of surfaces in a buffer: transparent ones after the opaque ones.
inline int surfaceOrder(int surface) {
    return surfaceIsTransparent(surface) ? surfaceCount() + surface : surface;
}

// Sorts draws by their place in the buffers and appends them to out, joining each to the one
// before when both are static, in one buffer with one surface, at most maxGap indices apart (the
// triangles between are sent along: fewer calls for a few more triangles), and join agrees; it
// may widen what the joined draw takes (its lights). The joined draw keeps the nearer distance.
template <class Draw, class Join>
void joinNeighbours(std::vector<Draw>& draws, std::vector<Draw>& out, GLsizei maxGap, Join join) {
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
        if (a.vao != b.vao) return a.vao < b.vao;
        return a.surface != b.surface ? a.surface < b.surface : a.first < b.first;
    });
    for (const Draw& d : draws) {
        if (!out.empty()) {
            Draw& last = out.back();
            const GLsizei gap = d.first - (last.first + last.count);
            if (last.placement < 0 && d.placement < 0 && last.vao == d.vao && last.surface == d.surface &&
                gap >= 0 && gap <= maxGap && join(last, d)) {
                last.count += gap + d.count;
                last.distance = std::min(last.distance, d.distance);
                continue;
            }
        }
        out.push_back(d);
    }
}

// Smooth value noise that tiles: 32 by 32 random lattice values, eased between over 8 texels.
// Four channels (see the scene shader's noise4): the noise, four octaves of it summed (whole
// multiples of the lattice, so they tile too), noise eight times finer, and four octaves of a
// second lattice.
GLuint makeNoiseTexture();

}  // namespace hm::gldetail
