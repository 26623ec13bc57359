#include "platform/desktop/GlRenderer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <glm/gtc/packing.hpp>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/GlShaders.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshView.h"
#include "platform/render/SceneLighting.h"

namespace hm {

namespace {

// Static blocks are slabs of the house about a storey high, made of cells of floor plan a room or
// two wide: small enough that the walls and floors between the eye and a cell can hide it and
// that few lamps reach it, big enough to keep the draw calls of a view well under three hundred.
constexpr float kCellSize = 6.0f;    // m
constexpr float kSlabHeight = 3.0f;  // m
// Static triangles at least this big (m^2) and opaque hide what is behind them.
constexpr float kOccluderArea = 0.3f;
constexpr int kOcclusionWidth = 160;          // cells across the occlusion buffer
constexpr int kCanvasScale = 2;               // a map canvas spans this many of its views across and down
constexpr uint64_t kCanvasSettleFrames = 30;  // frames after its slice moved before it is drawn wide again
constexpr GLsizei kMergeGap = 600;            // indices of hidden triangles a merged draw may take along
constexpr GLsizei kDepthMergeGap = 1200;      // the same for the depth pass, whose triangles cost less
constexpr int kDrawsPerFlush = 30;            // colour draws sent to the rasteriser at a time
// The depth pass takes the big faces of the cells this near (m). Near the eye they cover most of
// the screen and hide much; further off they are small, mostly behind nearer ones, and the colour
// pass, near to far, turns away what they hide about as well, while laying them down first costs
// the main thread as much as near ones.
constexpr float kDepthPassReach = 3.0f;
constexpr size_t kMostFrameLights = 255;      // a light set holds byte indices
constexpr int kMostSpots = 2;                 // lights of a draw that may be spots

double millisecondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// World-space bounds of local bounds moved by a transform.
void transformBounds(const Mat4& m, const Vec3& lo, const Vec3& hi, Vec3& outLo, Vec3& outHi) {
    Vec3 centre = Vec3(m * Vec4((lo + hi) * 0.5f, 1));
    Vec3 half = (hi - lo) * 0.5f;
    Vec3 extent(0);
    for (int axis = 0; axis < 3; ++axis) extent += glm::abs(Vec3(m[axis])) * half[axis];
    outLo = centre - extent;
    outHi = centre + extent;
}

// The clear colour skips the shaders, so it is finished here the way they finish a pixel.
Vec3 toDisplay(const Vec3& linear, float exposure, bool toneMapped) {
    auto finish = [&](float c) {
        if (toneMapped) {
            c *= exposure;
            c = (c * (2.51f * c + 0.03f)) / (c * (2.43f * c + 0.59f) + 0.14f);
        }
        c = std::clamp(c, 0.0f, 1.0f);
        return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    };
    return {finish(linear.x), finish(linear.y), finish(linear.z)};
}

// Smooth value noise that tiles: 32 by 32 random lattice values, eased between over 8 texels.
// Four channels (see the scene shader's noise4): the noise, four octaves of it summed (whole
// multiples of the lattice, so they tile too), noise eight times finer, and four octaves of a
// second lattice.
GLuint makeNoiseTexture() {
    constexpr int kCells = 32, kTexels = 8, kSize = kCells * kTexels;
    auto lattice = [](int x, int y, uint32_t seed) {
        uint32_t n =
            (uint32_t((x & (kCells * 8 - 1)) + (y & (kCells * 8 - 1)) * 2053) + seed * 7919u) * 1103515245u +
            12345u;
        n = (n << 13U) ^ n;
        n = n * (n * n * 15731U + 789221U) + 1376312589U;
        return float(n & 0x7fffffffU) / float(0x7fffffff);
    };
    // p in lattice cells; the lattice repeats every period cells.
    auto noise = [&](float px, float py, int period, uint32_t seed) {
        const float fx = std::floor(px), fy = std::floor(py);
        const int cx = int(fx), cy = int(fy);
        float tx = px - fx, ty = py - fy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        auto at = [&](int x, int y) {
            return lattice(((x % period) + period) % period, ((y % period) + period) % period, seed);
        };
        float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * tx;
        float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * tx;
        return top + (bottom - top) * ty;
    };
    auto fractal = [&](float px, float py, uint32_t seed) {
        return 0.5f * noise(px, py, kCells, seed) +
               0.25f * noise(px * 2 + 17, py * 2 + 17, kCells * 2, seed) +
               0.125f * noise(px * 4 + 5, py * 4 + 5, kCells * 4, seed) +
               0.0625f * noise(px * 8 + 9, py * 8 + 9, kCells * 8, seed) + 0.03f;
    };
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::vector<uint8_t> texels(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float px = float(x) / kTexels, py = float(y) / kTexels;
            uint8_t* texel = &texels[(size_t(y) * kSize + size_t(x)) * 4];
            texel[0] = byte(noise(px, py, kCells, 0));
            texel[1] = byte(fractal(px, py, 0));
            texel[2] = byte(noise(px * 8, py * 8, kCells * 8, 2));
            texel[3] = byte(fractal(px, py, 1));
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Distance from a point to a box, 0 inside it.
float distanceToBox(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    return glm::length(glm::max(glm::max(lo - p, p - hi), Vec3(0)));
}

// How much of a light is left at a distance: the shaders' fall-off.
float falloff(float distance, float range) {
    float x = distance / range;
    x *= x;
    const float window = std::clamp(1 - x * x, 0.0f, 1.0f);
    return window * window / (0.3f * distance * distance + 1);
}

}  // namespace

bool GlRenderer::Frustum::intersects(const Vec3& lo, const Vec3& hi) const {
    for (const Vec4& p : planes) {
        Vec3 positive(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
        if (p.x * positive.x + p.y * positive.y + p.z * positive.z + p.w < 0) return false;
    }
    return true;
}

bool GlRenderer::Frustum::intersectsSphere(const Vec3& c, float radius) const {
    for (const Vec4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
    return true;
}

// --- occlusion buffer -----------------------------------------------------------------------

namespace {

// Twice the signed area of the triangle a, b, p (positive when p lies left of a to b).
float edge(const Vec2& a, const Vec2& b, const Vec2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// A float cell coordinate as an int within [lo, hi]: clamped while still a float, since a
// coordinate past the int range (a nearly flat edge, a corner far off screen) cannot be
// converted; NaN counts as lo.
int clampedCell(float v, int lo, int hi) {
    if (!(v > float(lo))) return lo;
    if (v >= float(hi)) return hi;
    return int(v);
}

}  // namespace

void OcclusionBuffer::begin(const Mat4& viewProjection, int width, int height) {
    viewProjection_ = viewProjection;
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    depth_.assign(size_t(width_) * size_t(height_), 1.0f);
}

void OcclusionBuffer::addOccluder(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec4 corners[3] = {viewProjection_ * Vec4(a, 1), viewProjection_ * Vec4(b, 1),
                             viewProjection_ * Vec4(c, 1)};
    // Cut at the near plane (z = -w): what is left is a triangle or a quad.
    auto inside = [](const Vec4& v) { return v.z + v.w; };
    Vec4 kept[4];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const Vec4& from = corners[i];
        const Vec4& to = corners[(i + 1) % 3];
        const float dFrom = inside(from), dTo = inside(to);
        if (dFrom >= 0) kept[count++] = from;
        if ((dFrom >= 0) != (dTo >= 0)) kept[count++] = from + (to - from) * (dFrom / (dFrom - dTo));
    }
    if (count < 3) return;
    rasterize(kept[0], kept[1], kept[2]);
    if (count == 4) rasterize(kept[0], kept[2], kept[3]);
}

void OcclusionBuffer::rasterize(const Vec4& a, const Vec4& b, const Vec4& c) {
    if (a.w <= 0 || b.w <= 0 || c.w <= 0) return;
    auto toCells = [&](const Vec4& v) {
        return Vec3((v.x / v.w * 0.5f + 0.5f) * float(width_), (v.y / v.w * 0.5f + 0.5f) * float(height_),
                    v.z / v.w);
    };
    Vec3 p0 = toCells(a), p1 = toCells(b), p2 = toCells(c);
    Vec2 s0(p0), s1(p1), s2(p2);
    float area = edge(s0, s1, s2);
    // Only faces turned to the eye, as the GL draws them: outward faces run clockwise on screen.
    // (From inside a box, or behind a one-sided plane, the eye sees through.)
    if (!(area <= -1e-6f)) return;  // NaN too: a corner beyond float range
    {
        std::swap(p1, p2);
        std::swap(s1, s2);
        area = -area;
    }
    const int x0 = clampedCell(std::floor(std::min({s0.x, s1.x, s2.x})), 0, width_);
    const int x1 = clampedCell(std::ceil(std::max({s0.x, s1.x, s2.x})), -1, width_ - 1);
    const int y0 = clampedCell(std::floor(std::min({s0.y, s1.y, s2.y})), 0, height_);
    const int y1 = clampedCell(std::ceil(std::max({s0.y, s1.y, s2.y})), -1, height_ - 1);
    if (x0 > x1 || y0 > y1) return;
    // The edge functions and depth step by constants along a row and down a column.
    const Vec2 start(float(x0) + 0.5f, float(y0) + 0.5f);
    const float e0 = edge(s1, s2, start), e1 = edge(s2, s0, start), e2 = edge(s0, s1, start);
    const float e0x = -(s2.y - s1.y), e1x = -(s0.y - s2.y), e2x = -(s1.y - s0.y);
    const float e0y = s2.x - s1.x, e1y = s0.x - s2.x, e2y = s1.x - s0.x;
    const float inverse = 1.0f / area;
    const float zx = (e0x * p0.z + e1x * p1.z + e2x * p2.z) * inverse;
    const float zy = (e0y * p0.z + e1y * p1.z + e2y * p2.z) * inverse;
    const float zStart = (e0 * p0.z + e1 * p1.z + e2 * p2.z) * inverse;
    const float ws[3] = {e0, e1, e2}, wx[3] = {e0x, e1x, e2x}, wy[3] = {e0y, e1y, e2y};
    const int span = x1 - x0 + 1;
    for (int y = y0; y <= y1; ++y) {
        const float dy = float(y - y0);
        // Each edge function is a line along the row: the cells inside all three are one span,
        // found by solving for where each crosses zero, then trimmed cell by cell so that a cell
        // counts only when every edge function at its centre is >= 0, as if tested one by one.
        float w[3];
        int from = x0, to = x1;
        for (int i = 0; i < 3; ++i) {
            w[i] = ws[i] + wy[i] * dy;
            // A nearly flat edge crosses zero far outside the row: only the part within it counts.
            if (wx[i] > 0) {
                from = std::max(from, x0 + clampedCell(std::ceil(-w[i] / wx[i]) - 1, -1, span));
            } else if (wx[i] < 0) {
                to = std::min(to, x0 + clampedCell(std::floor(w[i] / -wx[i]) + 1, -1, span));
            } else if (w[i] < 0) {
                from = x1 + 1;
            }
        }
        auto inside = [&](int x) {
            const float dx = float(x - x0);
            return w[0] + wx[0] * dx >= 0 && w[1] + wx[1] * dx >= 0 && w[2] + wx[2] * dx >= 0;
        };
        from = std::max(from, x0);
        to = std::min(to, x1);
        while (from <= to && !inside(from)) ++from;
        while (to >= from && !inside(to)) --to;
        float* row = &depth_[size_t(y) * size_t(width_)];
        const float zRow = zStart + zy * dy;
        for (int x = from; x <= to; ++x) {
            const float z = zRow + zx * float(x - x0);
            if (z < row[x] && z >= -1) row[x] = z;
        }
    }
}

bool OcclusionBuffer::hides(const Vec3& lo, const Vec3& hi) const {
    if (depth_.empty()) return false;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f, nearest = 1e30f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const Vec4 v = viewProjection_ * Vec4(corner, 1);
        // Reaching to or past the near plane: it may be right in front of the eye.
        if (v.w <= 0 || v.z < -v.w) return false;
        const float x = (v.x / v.w * 0.5f + 0.5f) * float(width_),
                    y = (v.y / v.w * 0.5f + 0.5f) * float(height_);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        nearest = std::min(nearest, v.z / v.w);
    }
    // One more cell all round; a box at the buffer's edge might show in the part of an edge cell
    // that the cell's centre does not stand for.
    const int x0 = clampedCell(std::floor(minX), -2, width_ + 1) - 1,
              x1 = clampedCell(std::floor(maxX), -2, width_ + 1) + 1;
    const int y0 = clampedCell(std::floor(minY), -2, height_ + 1) - 1,
              y1 = clampedCell(std::floor(maxY), -2, height_ + 1) + 1;
    if (x1 < 0 || y1 < 0 || x0 >= width_ || y0 >= height_) return false;  // off screen: the frustum decides
    if (x0 < 0 || y0 < 0 || x1 >= width_ || y1 >= height_) return false;
    for (int y = y0; y <= y1; ++y) {
        const float* row = &depth_[size_t(y) * size_t(width_)];
        for (int x = x0; x <= x1; ++x)
            if (row[x] >= nearest) return false;
    }
    return true;
}

// --- renderer -------------------------------------------------------------------------------

uint32_t GlRenderer::LightSet::key() const {
    uint32_t k = count;
    for (int i = 0; i < count; ++i) k = k * 251u + index[i] + 1u;
    return k;
}

namespace {

// The order of surfaces in a buffer: transparent ones after the opaque ones.
int surfaceOrder(int surface) {
    return surfaceIsTransparent(surface) ? surfaceCount() + surface : surface;
}

int slabOf(const Vec3& p) {
    return int(std::floor(p.y / kSlabHeight));
}

// The size of the grid along an axis of the world: cells across the floor plan, slabs up.
float gridSize(int axis) {
    return axis == 1 ? kSlabHeight : kCellSize;
}

// Where the edge p-q crosses the plane at c along an axis. Worked out from the edge's ends in
// the same order whichever way round it is given, so two triangles sharing the edge are cut at
// the same point and their pieces meet without a crack.
Vertex cutEdge(const Vertex& p, const Vertex& q, int axis, float c) {
    const bool swap = std::tie(q.position.x, q.position.y, q.position.z) <
                      std::tie(p.position.x, p.position.y, p.position.z);
    const Vertex& a = swap ? q : p;
    const Vertex& b = swap ? p : q;
    const float t = (c - a.position[axis]) / (b.position[axis] - a.position[axis]);
    Vertex v = a;
    v.position = glm::mix(a.position, b.position, t);
    v.position[axis] = c;
    v.normal = glm::normalize(glm::mix(a.normal, b.normal, t));
    v.uv = glm::mix(a.uv, b.uv, t);
    v.color = glm::mix(a.color, b.color, t);
    v.glow = a.glow + (b.glow - a.glow) * t;
    return v;
}

// Cuts a world-space triangle along the planes between the cells and slabs of the grid, so each
// piece lies in one cell: a long wall becomes a piece per cell, each lit by the lamps near it and
// hidden on its own. Appends the pieces, three corners each; an uncut triangle comes back whole.
void cutToCells(const Vertex (&corners)[3], std::vector<Vertex>& pieces) {
    std::vector<std::vector<Vertex>> polygons{{corners[0], corners[1], corners[2]}}, next;
    for (int axis : {0, 2, 1}) {
        const float size = gridSize(axis);
        next.clear();
        for (std::vector<Vertex>& polygon : polygons) {
            float lo = 1e30f, hi = -1e30f;
            for (const Vertex& v : polygon) {
                lo = std::min(lo, v.position[axis]);
                hi = std::max(hi, v.position[axis]);
            }
            std::vector<Vertex> rest = std::move(polygon);
            for (float plane = (std::floor(lo / size) + 1) * size; plane < hi; plane += size) {
                std::vector<Vertex> below, above;
                for (size_t i = 0; i < rest.size(); ++i) {
                    const Vertex& from = rest[i];
                    const Vertex& to = rest[(i + 1) % rest.size()];
                    const float dFrom = from.position[axis] - plane, dTo = to.position[axis] - plane;
                    if (dFrom <= 0) below.push_back(from);
                    if (dFrom >= 0) above.push_back(from);
                    if ((dFrom < 0 && dTo > 0) || (dFrom > 0 && dTo < 0)) {
                        const Vertex cut = cutEdge(from, to, axis, plane);
                        below.push_back(cut);
                        above.push_back(cut);
                    }
                }
                if (below.size() >= 3) next.push_back(std::move(below));
                rest = std::move(above);
            }
            if (rest.size() >= 3) next.push_back(std::move(rest));
        }
        std::swap(polygons, next);
    }
    for (const std::vector<Vertex>& polygon : polygons)
        for (size_t i = 1; i + 1 < polygon.size(); ++i)
            pieces.insert(pieces.end(), {polygon[0], polygon[i], polygon[i + 1]});
}

// A view's triangle moved into the world with its look settled for a block: a corner that takes
// the view's material gets its surface, every glow becomes an absolute amount.
void settleTriangle(const Mesh& mesh, size_t first, const Mat4& model, const glm::mat3& normalMatrix,
                    const MeshView& view, Vertex (&out)[3]) {
    for (size_t k = 0; k < 3; ++k) {
        Vertex v = mesh.vertices[mesh.indices[first + k]];
        v.position = Vec3(model * Vec4(v.position, 1));
        v.normal = glm::normalize(normalMatrix * v.normal);
        v.color *= Vec4(view.color, 1);
        if (v.surface < 0) v.surface = view.surface();
        v.glow *= view.emissive;
        out[k] = v;
    }
}

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    releaseBlocks();
    for (auto& [mesh, gpu] : meshes_) release(gpu);
    for (auto& [name, pair] : targets_)
        for (RenderTarget& t : pair.target) releaseTarget(t);
    for (auto& [name, canvas] : canvases_) releaseTarget(canvas.target);
    releaseTarget(view_);
    if (screenQuadVao_) glDeleteVertexArrays(1, &screenQuadVao_);
    if (screenQuadBuffers_[0]) glDeleteBuffers(2, screenQuadBuffers_);
    if (noiseTexture_) glDeleteTextures(1, &noiseTexture_);
    if (Engine::exists()) Engine::current().removeSubsystem(this);
}

bool GlRenderer::linkProgram(Program& program, const char* vertex, const std::string& fragment,
                             std::string& error) {
    if (!program.program.build(vertex, fragment.c_str(), error)) {
        program.state = -1;
        return false;
    }
    const GLuint p = program.program.id();
    auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
    program.slots = {u("uViewProjection"), u("uModel"),          u("uNormalMatrix"), u("uTint"),
                     u("uEmissive"),       u("uCameraPosition"), u("uAmbient"),      u("uFogColor"),
                     u("uFogDensity"),     u("uLightPosition"),  u("uLightColor"),   u("uLightDirection"),
                     u("uExposure"),       u("uVignette"),       u("uGrain"),        u("uTime"),
                     u("uViewport"),       u("uNoise"),          u("uSurface"),      u("uSurfaceColor"),
                     u("uLook")};
    program.program.use();
    glUniform1i(program.slots.noise, 1);
    if (program.slots.surfaceColor >= 0) {
        // The surface table never changes: it goes up once.
        std::vector<Vec4> colors;
        for (int i = 0; i < surfaceCount(); ++i)
            colors.emplace_back(surfaceLook(i).baseColor, surfaceLook(i).opacity);
        glUniform4fv(program.slots.surfaceColor, GLsizei(colors.size()), &colors[0].x);
    }
    program.state = 1;
    program.viewStamp = 0;
    program.identityModel = false;
    program.lookSurface = -1;
    current_ = nullptr;
    return true;
}

GlRenderer::Program& GlRenderer::sceneProgram(int surface) {
    surface = shaders::programSurface(surface);
    Program& program = surfacePrograms_[size_t(surface)];
    if (program.state == 0) {
        // A surface the scene did not show when it was loaded: built now, mid-frame.
        ++building_.programsBuilt;
        buildSurfaceProgram(surface);
        glReleaseShaderCompiler();
    }
    // Plaster's was built when the renderer started.
    return program.state == 1 ? program : surfacePrograms_[0];
}

void GlRenderer::buildSurfaceProgram(int surface) {
    std::string error;
    if (!linkProgram(surfacePrograms_[size_t(surface)], shaders::kSceneVertex,
                     shaders::sceneFragmentSource(surface, kLightsPerDraw), error))
        logLine("render: the " + surfaceNames()[size_t(surface)] +
                " program failed, drawn as plaster: " + error);
}

void GlRenderer::buildScenePrograms(const Scene& scene) {
    // Every surface the scene's meshes show, built while it loads rather than when each first
    // comes into view; then the driver may drop its compiler's tables (megabytes) until a
    // surface turns up that was not there at the start.
    std::vector<bool> used(surfacePrograms_.size(), false);
    scene.forEachObject(
        [&](Object& o) {
            for (const auto& c : o.components()) {
                auto* view = dynamic_cast<MeshView*>(c.get());
                if (!view) continue;
                const auto& mesh = view->mesh();
                if (!mesh) continue;
                for (const Vertex& v : mesh->vertices) {
                    const int surface = v.surface < 0 ? view->surface() : v.surface;
                    used[size_t(shaders::programSurface(surface))] = true;
                }
            }
        },
        false);
    bool built = false;
    for (size_t surface = 0; surface < used.size(); ++surface) {
        if (!used[surface] || surfacePrograms_[surface].state != 0) continue;
        buildSurfaceProgram(int(surface));
        built = true;
    }
    if (built) glReleaseShaderCompiler();
}

bool GlRenderer::initialize(std::string& error, const std::string& fontPath) {
    // Surfaces get their programs when a scene showing them loads (a level uses a dozen or so);
    // plaster's now, as the one to fall back on, and so that a shader the driver refuses shows at
    // start.
    {
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::string renderer = name ? name : "";
        std::transform(renderer.begin(), renderer.end(), renderer.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        software_ = renderer.find("llvmpipe") != std::string::npos ||
                    renderer.find("softpipe") != std::string::npos ||
                    renderer.find("software") != std::string::npos;
    }
    surfacePrograms_ = std::vector<Program>(size_t(surfaceCount()));
    if (!linkProgram(surfacePrograms_[0], shaders::kSceneVertex,
                     shaders::sceneFragmentSource(0, kLightsPerDraw), error))
        return false;
    if (!linkProgram(map_, shaders::kMapVertex, shaders::kMapFragment, error)) return false;
    if (!linkProgram(depth_, shaders::kSceneVertex, shaders::kDepthFragment, error)) return false;
    if (!painter_.initialize(error)) return false;
    if (!font_.load(fontPath, error)) return false;
    noiseTexture_ = makeNoiseTexture();
    // Latin, Greek and Cyrillic at the sizes the interface uses most, so menus open without hitches.
    for (int size : {18, 28}) {
        font_.prebake(0x20, 0x7E, size);
        font_.prebake(0xA0, 0xFF, size);
        font_.prebake(0x384, 0x3CE, size);
        font_.prebake(0x400, 0x45F, size);
    }
    ready_ = true;
    return true;
}

void GlRenderer::setTargetSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void GlRenderer::beginFrame() {
    frameStart_ = std::chrono::steady_clock::now();
    physicsEnd_ = frameStart_;
    sawPhysics_ = false;
}

void GlRenderer::physicsStep(float) {
    physicsEnd_ = std::chrono::steady_clock::now();
    sawPhysics_ = true;
}

void GlRenderer::sceneLoaded(Scene& scene) {
    releaseBlocks();
    // Buffers of meshes no view holds any more go with the old scene.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    if (ready_) {
        buildBlocks(scene);
        buildScenePrograms(scene);
    }
    trimAfter_ = framesDrawn_ + kTrimAfterFrames;
}

void GlRenderer::sceneUnloading(Scene&) {
    releaseBlocks();
}

void GlRenderer::render() {
    auto renderStart = std::chrono::steady_clock::now();
    const Scene* scene = Engine::exists() ? Engine::current().scene() : nullptr;
    if (Engine::exists()) time_ = Engine::current().clock().unscaledTime();
    drawScene(scene);
    auto end = std::chrono::steady_clock::now();
    stats_.physicsMs = sawPhysics_ ? millisecondsBetween(frameStart_, physicsEnd_) : 0;
    stats_.logicMs = millisecondsBetween(sawPhysics_ ? physicsEnd_ : frameStart_, renderStart);
    stats_.renderMs = millisecondsBetween(renderStart, end);
    stats_.frameMs = millisecondsBetween(frameStart_, end);
}

void GlRenderer::gather(const Scene& scene) {
    views_.clear();
    lights_.clear();
    textureCameras_.clear();
    lighting_ = nullptr;
    scene.forEachObject(
        [this](Object& o) {
            for (const auto& c : o.components()) {
                Component* component = c.get();
                if (!component->isActiveAndEnabled()) continue;
                if (auto* view = dynamic_cast<MeshView*>(component)) {
                    views_.push_back(view);
                } else if (auto* light = dynamic_cast<Light*>(component)) {
                    lights_.push_back(light);
                } else if (auto* camera = dynamic_cast<Camera*>(component)) {
                    if (camera->renderToTexture) textureCameras_.push_back(camera);
                } else if (auto* lighting = dynamic_cast<SceneLighting*>(component)) {
                    if (!lighting_) lighting_ = lighting;
                }
            }
        },
        false);
    settings_ = ViewSettings{};
    settings_.exposure *= brightness_;
    if (lighting_) {
        settings_.ambient = lighting_->ambientColor * lighting_->ambientIntensity;
        settings_.fogColor = lighting_->fogColor;
        settings_.fogDensity = std::max(0.0f, lighting_->fogDensity);
        settings_.exposure = std::max(0.0f, lighting_->exposure) * brightness_;
        settings_.vignette = std::clamp(lighting_->vignette, 0.0f, 1.0f);
        settings_.grain = std::max(0.0f, lighting_->grain);
    }
}

void GlRenderer::drawScene(const Scene* scene) {
    building_ = RenderStats{};
    if (!ready_) return;
    glDisable(GL_SCISSOR_TEST);
    Camera* screenCamera = scene ? Camera::findCurrent(*scene) : nullptr;
    if (scene) {
        if (scene != blockedScene_) {
            releaseBlocks();
            buildBlocks(*scene);
            buildScenePrograms(*scene);
        }
        refreshBlocks();
        gather(*scene);
        // A texture camera draws at the end of the frame, after the interface has shown its last
        // picture: drawn first, its texture would be written in the same frame the interface
        // reads it, and the software rasteriser would have to finish the frame half way. Only
        // a texture not made yet is drawn first, so the first frame shows it too.
        drawTextureCameras(true);
        ++framesDrawn_;
#ifdef __GLIBC__
        // Loading and the driver's first builds for a scene leave much of the heap free in
        // pieces the allocator keeps; once they are done, the pages go back to the system.
        if (framesDrawn_ == trimAfter_) malloc_trim(0);
#endif
    }
    // The screen camera's view goes into a target of its own, the window's size or smaller, and
    // is then copied (stretched) over the window, which has no depth buffer.
    bool viewDrawn = false;
    int w = 0, h = 0;
    if (screenCamera) {
        w = viewWidth();
        h = viewHeight();
        viewDrawn = sizeTarget(view_, w, h);
        if (viewDrawn)
            drawView(*screenCamera, view_.framebuffer, 0, 0, w, h, false);
        else if (!viewTargetFailed_)
            logLine("the view's render target is incomplete: the screen shows only the interface");
        viewTargetFailed_ = !viewDrawn;
        building_.lights = int(frameLights_.size());
    }

    // The interface and the overlay are laid out while the rasteriser finishes the view.
    painter_.begin(width_, height_);
    if (scene && drawInterface_)
        interface_.draw(*scene, painter_, font_, width_, height_,
                        [this](const std::string& name) { return texture(name); });
    if (debugOverlay_) drawOverlay();

    // The window from here on: the last frame may still be being shown from it.
    if (beforeWindowDraw_) beforeWindowDraw_();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    if (viewDrawn) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, view_.framebuffer);
        glBlitFramebuffer(0, 0, w, h, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                          w == width_ && h == height_ ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // No camera (or no target to draw it in): the interface over black.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    painter_.end();
    current_ = nullptr;  // the painter used a program of its own
    glDisable(GL_BLEND);
    if (scene) drawTextureCameras(false);
    building_.drawCalls = building_.sceneDrawCalls + painter_.drawCalls();
    building_.staticBatches = int(blocks_.size());
    // Timings belong to render(); keep the last ones when drawing outside a frame.
    building_.frameMs = stats_.frameMs;
    building_.physicsMs = stats_.physicsMs;
    building_.logicMs = stats_.logicMs;
    building_.renderMs = stats_.renderMs;
    stats_ = building_;
    // Glyphs of a full atlas start again next frame rather than in the middle of this one.
    if (font_.atlasFull()) font_.reset();
}

void GlRenderer::drawTextureCameras(bool onlyNew) {
    const bool turn = framesDrawn_ % uint64_t(textureCameraInterval_) == 0;
    for (Camera* camera : textureCameras_) {
        const int w = std::clamp(camera->textureWidth, 8, 2048),
                  h = std::clamp(camera->textureHeight, 8, 2048);
        auto existing = targets_.find(camera->textureName);
        const bool fresh = existing == targets_.end() || existing->second.current().width != w ||
                           existing->second.current().height != h;
        if (onlyNew ? !fresh : !turn || fresh) continue;
        // A map held still (the player standing, hiding) keeps its picture.
        const uint64_t key = textureViewKey(*camera);
        if (!fresh && existing->second.current().drawn == key) continue;
        TexturePair& pair = targets_[camera->textureName];
        // The first picture is shown the frame it is drawn, so it goes where the interface looks.
        const int into = fresh ? pair.shown : 1 - pair.shown;
        RenderTarget& target = pair.target[into];
        if (!sizeTarget(target, w, h))
            logLine("render texture \"" + camera->textureName + "\" is incomplete");
        drawTextureCamera(*camera, target);
        target.drawn = key;
        pair.shown = into;
    }
}

void GlRenderer::drawTextureCamera(const Camera& camera, RenderTarget& target) {
    const int w = target.width, h = target.height;
    MapCanvas& canvas = canvases_[camera.textureName];
    const Object& o = camera.object();
    const Vec3 eye = o.position(), right = o.right(), up = o.up();
    const uint64_t key = canvasKey(camera, w, h);
    const uint64_t still = stillViewsKey(camera);
    // World units a texel spans: the window moves by whole texels, so the canvas's pixels are
    // the window's without resampling. (A perspective camera has a canvas of its own size.)
    const float texel = camera.orthographic ? 2 * std::max(camera.orthographicSize, 1e-4f) / float(h) : 0;
    int dx = 0, dy = 0;
    bool fits = canvas.target.framebuffer && canvas.target.drawn == key && canvas.still == still;
    if (fits && texel > 0) {
        dx = int(std::lround(glm::dot(eye - canvas.centre, right) / texel));
        dy = int(std::lround(glm::dot(eye - canvas.centre, up) / texel));
        fits = std::abs(dx) * 2 <= canvas.target.width - w && std::abs(dy) * 2 <= canvas.target.height - h;
    }
    if (!fits) {
        // Wide while only the camera's place changes; its own size for a while after the slice
        // itself moved (the player on the stairs), when a wide canvas would be drawn every frame.
        if (canvas.target.drawn != 0 && canvas.target.drawn != key) canvas.lastChange = framesDrawn_;
        const bool settled = canvas.lastChange == 0 || framesDrawn_ - canvas.lastChange > kCanvasSettleFrames;
        const int scale = texel > 0 && settled ? kCanvasScale : 1;
        if (!sizeTarget(canvas.target, w * scale, h * scale)) {
            drawView(camera, target.framebuffer, 0, 0, w, h, true);
            return;
        }
        canvas.centre = eye;
        dx = dy = 0;
        framing_ = Framing{eye, float(scale)};
        mapPart_ = MapPart::Static;
        drawView(camera, canvas.target.framebuffer, 0, 0, w * scale, h * scale, true);
        canvas.target.drawn = key;
        canvas.still = still;
    }
    // What moves goes over a copy of the window, seen from where the window's texels lie.
    const int x = (canvas.target.width - w) / 2 + dx, y = (canvas.target.height - h) / 2 + dy;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas.target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glBlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    framing_ = Framing{canvas.centre + right * (float(dx) * texel) + up * (float(dy) * texel), 1};
    mapPart_ = MapPart::Moving;
    drawView(camera, target.framebuffer, 0, 0, w, h, true);
    mapPart_ = MapPart::All;
    framing_.reset();
}

Mat4 GlRenderer::viewOf(const Camera& camera) const {
    return framing_ ? camera.viewMatrixFrom(framing_->eye) : camera.viewMatrix();
}

Mat4 GlRenderer::projectionOf(const Camera& camera, float aspect, float farPlane) const {
    return camera.projectionMatrix(aspect, farPlane, framing_ ? framing_->scale : 1.0f);
}

namespace {
// Sums of what a texture camera would draw: equal sums, equal pictures.
struct KeySum {
    uint64_t key = 1469598103934665603ull;
    void mix(uint64_t v) { key ^= v + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2); }
    void mix(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(uint64_t(bits));
    }
};
}  // namespace

uint64_t GlRenderer::staticViewKey(const Camera& camera, int width, int height) const {
    KeySum sum;
    sum.mix(lookKey(camera, width, height));
    sum.mix(camera.object().poseVersion());
    return sum.key;
}

uint64_t GlRenderer::canvasKey(const Camera& camera, int width, int height) const {
    // What the static part depends on but the camera's place across its view: its turn, and
    // its height along the view to the centimetre (where the slice cuts).
    if (!camera.orthographic) return staticViewKey(camera, width, height);
    KeySum sum;
    sum.mix(lookKey(camera, width, height));
    const Object& o = camera.object();
    const Quat turn = o.rotation();
    for (float f : {turn.x, turn.y, turn.z, turn.w}) sum.mix(f);
    sum.mix(uint64_t(std::llround(double(glm::dot(o.position(), o.forward())) * 100)));
    return sum.key;
}

uint64_t GlRenderer::stillViewsKey(const Camera& camera) {
    if (posesFrame_ != framesDrawn_) {
        // Once a frame: each moving view's pose and look against the last frame's.
        posesFrame_ = framesDrawn_;
        for (const MeshView* view : views_) {
            if (view->isStatic && blockedViews_.count(view)) continue;
            KeySum sum;
            const Mat4 model = view->object().localToWorld();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) sum.mix(model[c][r]);
            for (float f : {view->color.x, view->color.y, view->color.z, view->emissive}) sum.mix(f);
            sum.mix(uint64_t(uint32_t(view->surface())));
            sum.mix(uint64_t(uint32_t(view->object().layer())));
            sum.mix(uint64_t(reinterpret_cast<uintptr_t>(view->mesh().get())));
            auto [at, fresh] = poses_.try_emplace(view, Pose{sum.key, framesDrawn_, 0, framesDrawn_});
            Pose& pose = at->second;
            pose.seen = framesDrawn_;
            if (!fresh && pose.key != sum.key)
                pose = {sum.key, framesDrawn_, std::min(pose.moves + 1, kMostStillDoublings), framesDrawn_};
        }
        // Views gone from the scene go from the list (their addresses may come back as others).
        std::erase_if(poses_, [this](const auto& entry) { return entry.second.seen != framesDrawn_; });
    }
    KeySum sum;
    for (const MeshView* view : views_)
        if (camera.drawsLayer(view->object().layer()) && keptStill(view)) {
            sum.mix(uint64_t(reinterpret_cast<uintptr_t>(view)));
            sum.mix(poses_.at(view).key);
        }
    return sum.key;
}

bool GlRenderer::keptStill(const MeshView* view) const {
    auto found = poses_.find(view);
    return found != poses_.end() && framesDrawn_ - found->second.since >= kStillFrames << found->second.moves;
}

uint64_t GlRenderer::lookKey(const Camera& camera, int width, int height) const {
    // Everything of a texture camera's static picture but where the camera stands.
    KeySum sum;
    sum.mix(uint64_t(uint32_t(camera.cullingMask)));
    for (float f : {camera.orthographicSize, camera.nearClip, camera.farClip, camera.fieldOfView,
                    camera.backgroundColor.x, camera.backgroundColor.y, camera.backgroundColor.z})
        sum.mix(f);
    sum.mix(uint64_t(camera.orthographic ? 1 : 0));
    sum.mix(blockBuilds_);
    sum.mix(uint64_t(uint32_t(width)) << 32 | uint32_t(height));
    sum.mix(uint64_t(reinterpret_cast<uintptr_t>(blockedScene_)));
    return sum.key;
}

uint64_t GlRenderer::textureViewKey(const Camera& camera) const {
    KeySum sum;
    sum.mix(staticViewKey(camera, camera.textureWidth, camera.textureHeight));
    for (const MeshView* view : views_) {
        const Object& o = view->object();
        if (!camera.drawsLayer(o.layer()) || (view->isStatic && blockedViews_.count(view))) continue;
        sum.mix(uint64_t(reinterpret_cast<uintptr_t>(view)));
        sum.mix(uint64_t(reinterpret_cast<uintptr_t>(view->mesh().get())));
        sum.mix(o.poseVersion());
        for (float f : {view->color.x, view->color.y, view->color.z, view->emissive}) sum.mix(f);
        sum.mix(uint64_t(view->surface()));
    }
    return sum.key;
}

// --- static blocks --------------------------------------------------------------------------

void GlRenderer::buildBlocks(const Scene& scene) {
    blockedScene_ = &scene;
    std::map<std::pair<int, int>, Block*> byKey;
    scene.forEachObject(
        [&](Object& o) {
            for (const auto& c : o.components()) {
                auto* view = dynamic_cast<MeshView*>(c.get());
                if (!view || !view->isStatic || !view->isActiveAndEnabled()) continue;
                const auto& mesh = view->mesh();
                if (!mesh || mesh->indices.empty()) continue;
                // A view goes to every slab one of its triangles reaches into.
                const Mat4 model = o.localToWorld();
                for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
                    float lo = 1e30f, hi = -1e30f;
                    for (size_t k = 0; k < 3; ++k) {
                        const float y = (model * Vec4(mesh->vertices[mesh->indices[t + k]].position, 1)).y;
                        lo = std::min(lo, y);
                        hi = std::max(hi, y);
                    }
                    for (int slab = slabOf(Vec3(0, lo, 0)); slab <= slabOf(Vec3(0, hi, 0)); ++slab) {
                        Block*& block = byKey[{o.layer(), slab}];
                        if (!block) {
                            blocks_.push_back(std::make_unique<Block>());
                            block = blocks_.back().get();
                            block->layer = o.layer();
                            block->slab = slab;
                        }
                        if (block->views.empty() || block->views.back() != view) block->views.push_back(view);
                    }
                }
                blockedViews_.insert(view);
            }
        },
        false);
    for (auto& block : blocks_) rebuildBlock(*block);
}

void GlRenderer::rebuildBlock(Block& block) {
    ++blockBuilds_;
    // The views' triangles in this slab, in the world and cut to the cells.
    struct Triangle {
        uint32_t corner[3];
        int order;  // surfaceOrder of its surface
        int cellX, cellZ;
        int cell = 0;
        bool occluder = false;
    };
    std::vector<Triangle> triangles;
    Mesh merged;
    block.merged.assign(block.views.size(), Block::Merged{});
    block.occluders.clear();
    std::map<std::pair<int, int>, int> cellIndex;
    for (size_t i = 0; i < block.views.size(); ++i) {
        MeshView* view = block.views[i];
        if (!view->isStatic || !view->isActiveAndEnabled()) continue;
        const auto& mesh = view->mesh();
        if (!mesh) continue;
        block.merged[i] = {mesh, view->color, view->emissive, view->surface(), true};
        const Mat4 model = view->object().localToWorld();
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        remap_.assign(mesh->vertices.size(), ~0u);
        for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            Vertex corners[3];
            settleTriangle(*mesh, t, model, normalMatrix, *view, corners);
            pieces_.clear();
            cutToCells(corners, pieces_);
            for (size_t p = 0; p + 2 < pieces_.size(); p += 3) {
                const Vec3 centre =
                    (pieces_[p].position + pieces_[p + 1].position + pieces_[p + 2].position) / 3.0f;
                if (slabOf(centre) != block.slab) continue;
                Triangle tri{};
                const bool whole = pieces_.size() == 3;
                for (size_t k = 0; k < 3; ++k) {
                    // A whole triangle shares its corners with the view's others; pieces have their own.
                    const uint32_t source = mesh->indices[t + k];
                    if (whole && remap_[source] != ~0u) {
                        tri.corner[k] = remap_[source];
                        continue;
                    }
                    tri.corner[k] = uint32_t(merged.vertices.size());
                    merged.vertices.push_back(pieces_[p + k]);
                    if (whole) remap_[source] = tri.corner[k];
                }
                const Vertex& a = merged.vertices[tri.corner[0]];
                const Vertex& b = merged.vertices[tri.corner[1]];
                const Vertex& c = merged.vertices[tri.corner[2]];
                tri.order = surfaceOrder(a.surface);
                tri.cellX = int(std::floor(centre.x / kCellSize));
                tri.cellZ = int(std::floor(centre.z / kCellSize));
                cellIndex[{tri.cellX, tri.cellZ}] = 0;
                // Big opaque faces hide what is behind them (see OcclusionBuffer); they are also
                // the depth pass.
                tri.occluder =
                    !surfaceIsTransparent(a.surface) &&
                    glm::length(glm::cross(b.position - a.position, c.position - a.position)) * 0.5f >=
                        kOccluderArea;
                triangles.push_back(tri);
            }
        }
    }
    release(block.gpu);
    releaseOccluders(block);
    block.cells.clear();
    block.cellParts.clear();
    block.dirty = false;
    if (triangles.empty()) return;

    // Cells in the order of their place on the floor plan, so neighbours in view tend to be
    // neighbours in the buffer and their draws merge.
    block.cells.resize(cellIndex.size());
    int next = 0;
    for (auto& [at, index] : cellIndex) {
        index = next;
        block.cells[size_t(next)].x = at.first;
        block.cells[size_t(next)].z = at.second;
        block.cells[size_t(next)].boundsMin = Vec3(1e30f);
        block.cells[size_t(next)].boundsMax = Vec3(-1e30f);
        ++next;
    }
    for (Triangle& t : triangles) t.cell = cellIndex[{t.cellX, t.cellZ}];
    std::sort(triangles.begin(), triangles.end(), [](const Triangle& a, const Triangle& b) {
        return a.order != b.order ? a.order < b.order : a.cell < b.cell;
    });
    // Runs of one surface in one cell become the cells' parts.
    std::vector<std::vector<Part>> partsOfCell(block.cells.size());
    merged.indices.reserve(triangles.size() * 3);
    block.opaqueIndices = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        const GLsizei first = GLsizei(merged.indices.size());
        Cell& cell = block.cells[size_t(t.cell)];
        for (uint32_t corner : t.corner) {
            merged.indices.push_back(corner);
            cell.boundsMin = glm::min(cell.boundsMin, merged.vertices[corner].position);
            cell.boundsMax = glm::max(cell.boundsMax, merged.vertices[corner].position);
        }
        ++cell.triangles;
        const int surface = merged.vertices[t.corner[0]].surface;
        auto& parts = partsOfCell[size_t(t.cell)];
        if (i > 0 && triangles[i - 1].order == t.order && triangles[i - 1].cell == t.cell)
            parts.back().count += 3;
        else
            parts.push_back({surface, first, 3});
        if (!surfaceIsTransparent(surface)) block.opaqueIndices = GLsizei(merged.indices.size());
    }
    for (size_t c = 0; c < block.cells.size(); ++c) {
        block.cells[c].firstPart = block.cellParts.size();
        block.cells[c].partCount = partsOfCell[c].size();
        block.cellParts.insert(block.cellParts.end(), partsOfCell[c].begin(), partsOfCell[c].end());
    }
    merged.computeBounds();
    block.boundsMin = merged.boundsMin;
    block.boundsMax = merged.boundsMax;
    // The indices are in their final order already; upload keeps it (one surface run per part).
    upload(block.gpu, merged);

    // The big faces again, cell by cell, for the depth pass.
    std::vector<uint32_t> occluderIndices;
    for (size_t c = 0; c < block.cells.size(); ++c) {
        Cell& cell = block.cells[c];
        cell.occluderFirst = GLsizei(occluderIndices.size());
        cell.firstOccluderCorner = block.occluders.size();
        for (const Triangle& t : triangles) {
            if (!t.occluder || size_t(t.cell) != c) continue;
            occluderIndices.insert(occluderIndices.end(), t.corner, t.corner + 3);
            for (uint32_t corner : t.corner) block.occluders.push_back(merged.vertices[corner].position);
        }
        cell.occluderCount = GLsizei(occluderIndices.size()) - cell.occluderFirst;
    }
    if (occluderIndices.empty()) return;
    glGenVertexArrays(1, &block.occluderVao);
    glGenBuffers(1, &block.occluderIndexBuffer);
    glBindVertexArray(block.occluderVao);
    glBindBuffer(GL_ARRAY_BUFFER, block.gpu.vertexBuffer);
    bindVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, block.occluderIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(occluderIndices.size() * sizeof(uint32_t)),
                 occluderIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void GlRenderer::releaseOccluders(Block& block) {
    if (block.occluderVao) glDeleteVertexArrays(1, &block.occluderVao);
    if (block.occluderIndexBuffer) glDeleteBuffers(1, &block.occluderIndexBuffer);
    block.occluderVao = block.occluderIndexBuffer = 0;
}

void GlRenderer::refreshBlocks() {
    // A merged view that was hidden, shown, removed, re-meshed, recoloured (a lamp switched off)
    // or made movable rebuilds its block.
    for (auto& block : blocks_) {
        for (size_t i = 0; i < block->views.size() && !block->dirty; ++i) {
            MeshView* view = block->views[i];
            const Block::Merged& was = block->merged[i];
            bool drawn = view->isStatic && view->isActiveAndEnabled() && view->mesh();
            if (drawn != was.drawn)
                block->dirty = true;
            else if (drawn && (view->mesh() != was.mesh || view->color != was.color ||
                               view->emissive != was.emissive || view->surface() != was.surface))
                block->dirty = true;
        }
        if (block->dirty) rebuildBlock(*block);
    }
}

void GlRenderer::releaseBlocks() {
    for (auto& block : blocks_) {
        release(block->gpu);
        releaseOccluders(*block);
    }
    blocks_.clear();
    blockedViews_.clear();
    blockedScene_ = nullptr;
}

// --- buffers --------------------------------------------------------------------------------

namespace {
// A vertex as the GL is given it: 36 bytes instead of 56, the normal in ten bits a component and
// colour and glow in half floats. The software rasteriser keeps every buffer in memory and reads
// each vertex it transforms, so the house's buffers are a third smaller for the same picture.
struct GpuVertex {
    Vec3 position;
    uint32_t normal;  // x, y, z signed normalised, ten bits each from the lowest
    Vec2 uv;
    uint16_t color[4];  // half floats
    uint16_t glow;      // half float
    int8_t surface;
    uint8_t unused;
};
static_assert(sizeof(GpuVertex) == 36, "the vertex layout below follows GpuVertex field by field");

uint16_t half(float f) {
    return uint16_t(glm::packHalf1x16(f));
}
}  // namespace

void GlRenderer::bufferVertices(const Vertex* vertices, size_t count) {
    packed_.resize(count * sizeof(GpuVertex));
    auto* out = reinterpret_cast<GpuVertex*>(packed_.data());
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        GpuVertex& g = out[i];
        g.position = v.position;
        g.normal = glm::packSnorm3x10_1x2(Vec4(v.normal, 0));
        g.uv = v.uv;
        for (int k = 0; k < 4; ++k) g.color[k] = half(v.color[k]);
        g.glow = half(v.glow);
        g.surface = int8_t(std::clamp(v.surface, -1, 127));
        g.unused = 0;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(packed_.size()), packed_.data(), GL_STATIC_DRAW);
}

void GlRenderer::bindVertexLayout() {
    const auto stride = GLsizei(sizeof(GpuVertex));
    auto offset = [](size_t bytes) { return reinterpret_cast<void*>(bytes); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, offset(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_HALF_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 1, GL_BYTE, stride, offset(offsetof(GpuVertex, surface)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 1, GL_HALF_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, glow)));
}

void GlRenderer::upload(GpuMesh& gpu, const Mesh& mesh) {
    // Triangles grouped by surface (a triangle takes its first corner's): the view's own first,
    // then the opaque ones, then the transparent. A stable grouping keeps an order already made.
    const int buckets = 2 * surfaceCount() + 1;
    auto bucketOf = [&](size_t triangle) {
        int surface = mesh.vertices[mesh.indices[triangle * 3]].surface;
        return surface < 0 ? 0 : surfaceOrder(std::min(surface, surfaceCount() - 1)) + 1;
    };
    const size_t triangles = mesh.indices.size() / 3;
    surfaceStarts_.assign(size_t(buckets) + 1, 0);
    for (size_t t = 0; t < triangles; ++t) ++surfaceStarts_[size_t(bucketOf(t)) + 1];
    for (int b = 0; b < buckets; ++b) surfaceStarts_[size_t(b) + 1] += surfaceStarts_[size_t(b)];
    gpu.parts.clear();
    for (int b = 0; b < buckets; ++b) {
        GLsizei count = surfaceStarts_[size_t(b) + 1] - surfaceStarts_[size_t(b)];
        if (count == 0) continue;
        const int surface = b == 0 ? -1 : (b - 1) % surfaceCount();
        gpu.parts.push_back({surface, surfaceStarts_[size_t(b)] * 3, count * 3});
    }
    sortedIndices_.resize(triangles * 3);
    for (size_t t = 0; t < triangles; ++t) {
        GLsizei& at = surfaceStarts_[size_t(bucketOf(t))];
        std::copy_n(&mesh.indices[t * 3], 3, &sortedIndices_[size_t(at) * 3]);
        ++at;
    }

    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    bufferVertices(mesh.vertices.data(), mesh.vertices.size());
    bindVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sortedIndices_.size() * sizeof(uint32_t)),
                 sortedIndices_.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpu.indexCount = GLsizei(sortedIndices_.size());
}

void GlRenderer::release(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    GLuint buffers[2] = {gpu.vertexBuffer, gpu.indexBuffer};
    if (gpu.vertexBuffer || gpu.indexBuffer) glDeleteBuffers(2, buffers);
    gpu = GpuMesh{};
}

const GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || mesh->indices.empty()) return nullptr;
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end()) {
        // The same address may hold a new mesh after the old one was freed.
        if (it->second.source.lock() == mesh) return &it->second;
        release(it->second);
        meshes_.erase(it);
    }
    GpuMesh& gpu = meshes_[mesh.get()];
    upload(gpu, *mesh);
    gpu.source = mesh;
    return &gpu;
}

bool GlRenderer::sizeTarget(RenderTarget& t, int width, int height) {
    if (t.framebuffer && t.width == width && t.height == height) return true;
    releaseTarget(t);
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

void GlRenderer::releaseTarget(RenderTarget& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = RenderTarget{};
}

void GlRenderer::setViewScale(float scale) {
    viewScale_ = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, 1.0f);
}

int GlRenderer::viewWidth() const {
    return std::clamp(int(std::lround(float(width_) * viewScale_)), 1, width_);
}

int GlRenderer::viewHeight() const {
    return std::clamp(int(std::lround(float(height_) * viewScale_)), 1, height_);
}

GLuint GlRenderer::texture(const std::string& name) const {
    auto it = targets_.find(name);
    return it == targets_.end() ? 0 : it->second.current().color;
}

// --- drawing --------------------------------------------------------------------------------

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

namespace {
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
}  // namespace

void GlRenderer::collectStatic(const Camera& camera, const Frustum& frustum, bool mapMode) {
    blocksInView_.clear();
    for (auto& block : blocks_) {
        if (!block->gpu.vao || !camera.drawsLayer(block->layer)) continue;
        if (!frustum.intersects(block->boundsMin, block->boundsMax)) {
            building_.culled += int(block->cells.size());
            continue;
        }
        blocksInView_.push_back(block.get());
    }
    if (mapMode) {
        // Flat colours looked up per vertex, so surfaces need not split draws: the parts of the
        // cells in view, joined where they follow each other in the buffer (the map's square of a
        // few metres holds a small share of each storey's cells).
        staticOpaque_.clear();
        for (const Block* block : blocksInView_) {
            for (const Cell& cell : block->cells) {
                if (!frustum.intersects(cell.boundsMin, cell.boundsMax)) {
                    ++building_.culled;
                    continue;
                }
                const float centre = glm::distance(eye_, (cell.boundsMin + cell.boundsMax) * 0.5f);
                for (size_t p = cell.firstPart; p < cell.firstPart + cell.partCount; ++p) {
                    const Part& part = block->cellParts[p];
                    if (surfaceIsTransparent(part.surface))
                        transparent_.push_back({block->gpu.vao, part.first, part.count, -1, -1, centre, {}});
                    else
                        staticOpaque_.push_back(
                            {block->gpu.vao, part.first, part.count, -1, -1, 0, {}, block->layer});
                }
            }
        }
        joinNeighbours(staticOpaque_, opaque_, kMergeGap, [](const Draw&, const Draw&) { return true; });
        return;
    }
    // The big faces in view go into the occlusion buffer first; then whatever they hide is left
    // out. (The map looks down through cut walls: it draws what its slice holds.)
    const bool occlusion = occlusionCulling_;
    if (occlusion) {
        const int down = std::max(1, int(std::lround(float(kOcclusionWidth) * viewport_.w / viewport_.z)));
        occlusion_.begin(viewProjection_, kOcclusionWidth, down);
        for (const Block* block : blocksInView_)
            for (const Cell& cell : block->cells) {
                if (cell.occluderCount == 0 || !frustum.intersects(cell.boundsMin, cell.boundsMax)) continue;
                const Vec3* corners = block->occluders.data() + cell.firstOccluderCorner;
                for (GLsizei i = 0; i + 2 < cell.occluderCount; i += 3)
                    occlusion_.addOccluder(corners[i], corners[i + 1], corners[i + 2]);
            }
    }
    staticOpaque_.clear();
    depthDraws_.clear();
    for (const Block* block : blocksInView_) {
        for (const Cell& cell : block->cells) {
            if (!frustum.intersects(cell.boundsMin, cell.boundsMax)) {
                ++building_.culled;
                continue;
            }
            if (occlusion && occlusion_.hides(cell.boundsMin, cell.boundsMax)) {
                ++building_.occluded;
                building_.hiddenTriangles += cell.triangles;
                continue;
            }
            const LightSet lights = chooseLights(cell.boundsMin, cell.boundsMax);
            const float nearest = distanceToBox(eye_, cell.boundsMin, cell.boundsMax);
            if (cell.occluderCount > 0 && nearest < kDepthPassReach)
                depthDraws_.push_back(
                    {block->occluderVao, cell.occluderFirst, cell.occluderCount, 0, -1, nearest, {}});
            const float centre = glm::distance(eye_, (cell.boundsMin + cell.boundsMax) * 0.5f);
            for (size_t p = cell.firstPart; p < cell.firstPart + cell.partCount; ++p) {
                const Part& part = block->cellParts[p];
                if (surfaceIsTransparent(part.surface))
                    transparent_.push_back(
                        {block->gpu.vao, part.first, part.count, part.surface, -1, centre, lights});
                else
                    staticOpaque_.push_back(
                        {block->gpu.vao, part.first, part.count, part.surface, -1, nearest, lights});
            }
        }
    }
    // Cells next to each other in a block's buffer that share a surface draw as one, at the nearer
    // one's distance, lit by the lights of both while those fit in one draw; so do two with a few
    // hidden triangles between them, which cost less to send again than a call does. (A light
    // that does not reach a cell adds nothing there: its range ends it.)
    joinNeighbours(staticOpaque_, opaque_, kMergeGap, [this](Draw& last, const Draw& next) {
        LightSet both;
        if (!joinLights(last.lights, next.lights, both)) return false;
        last.lights = both;
        return true;
    });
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

void GlRenderer::collectMoving(const Camera& camera, const Frustum& frustum, bool mapMode,
                               Stillness stillness) {
    const bool occlusion = !mapMode && occlusionCulling_;
    for (MeshView* view : views_) {
        const Object& o = view->object();
        if (!camera.drawsLayer(o.layer())) continue;
        if (view->isStatic && blockedViews_.count(view)) continue;
        if (stillness != Stillness::Any && keptStill(view) != (stillness == Stillness::Still)) continue;
        const auto& mesh = view->mesh();
        const GpuMesh* gpu = gpuMesh(mesh);
        if (!gpu) continue;
        const Mat4 model = o.localToWorld();
        Vec3 lo, hi;
        transformBounds(model, mesh->boundsMin, mesh->boundsMax, lo, hi);
        if (!frustum.intersects(lo, hi)) {
            ++building_.culled;
            continue;
        }
        if (occlusion && occlusion_.hides(lo, hi)) {
            ++building_.occluded;
            building_.hiddenTriangles += gpu->indexCount / 3;
            continue;
        }
        placements_.push_back({model, glm::transpose(glm::inverse(glm::mat3(model))), Vec4(view->color, 1),
                               view->emissive, view->surface()});
        const int placement = int(placements_.size()) - 1;
        const LightSet lights = mapMode ? LightSet{} : chooseLights(lo, hi);
        const float nearest = distanceToBox(eye_, lo, hi);
        const float centre = glm::distance(eye_, (lo + hi) * 0.5f);
        for (const Part& part : gpu->parts) {
            // Parts with their own surface decide for themselves; the rest follow the view's.
            const int surface = part.surface < 0 ? view->surface() : part.surface;
            std::vector<Draw>& into = surfaceIsTransparent(surface) ? transparent_ : opaque_;
            // The map takes each vertex's surface itself: neighbouring parts go in one call.
            if (mapMode && !into.empty() && into.back().placement == placement &&
                into.back().first + into.back().count == part.first) {
                into.back().count += part.count;
                continue;
            }
            into.push_back({gpu->vao, part.first, part.count, surface, placement,
                            &into == &opaque_ ? nearest : centre, lights});
        }
        ++building_.dynamicDrawn;
    }
}

void GlRenderer::draw(const Draw& d, bool mapMode) {
    Program& program = depthOnly_ ? depth_ : mapMode ? map_ : sceneProgram(d.surface);
    const Slots& at = program.slots;
    if (&program != current_) {
        program.program.use();
        current_ = &program;
    }
    if (program.viewStamp != viewStamp_) {
        // What stays the same for the whole view, set once in each program the view uses.
        program.viewStamp = viewStamp_;
        program.identityModel = false;
        program.lightKey = ~0u;
        glUniformMatrix4fv(at.viewProjection, 1, GL_FALSE, &viewProjection_[0][0]);
        glUniform3fv(at.cameraPosition, 1, &eye_.x);
        glUniform3fv(at.ambient, 1, &settings_.ambient.x);
        glUniform3fv(at.fogColor, 1, &settings_.fogColor.x);
        glUniform1f(at.fogDensity, settings_.fogDensity);
        glUniform1f(at.exposure, settings_.exposure);
        glUniform1f(at.vignette, settings_.vignette);
        glUniform1f(at.grain, settings_.grain);
        glUniform1f(at.time, float(std::fmod(time_, 1000.0)));
        glUniform4fv(at.viewport, 1, &viewport_.x);
    }
    if (d.placement < 0) {
        if (!program.identityModel) {
            // Static geometry is in world space and carries its look in its vertices, glow included.
            const Mat4 identity(1);
            const glm::mat3 identity3(1);
            glUniformMatrix4fv(at.model, 1, GL_FALSE, &identity[0][0]);
            glUniformMatrix3fv(at.normalMatrix, 1, GL_FALSE, &identity3[0][0]);
            glUniform4f(at.tint, 1, 1, 1, 1);
            glUniform1f(at.emissive, 1);
            program.identityModel = true;
        }
    } else {
        const Placement& p = placements_[size_t(d.placement)];
        glUniformMatrix4fv(at.model, 1, GL_FALSE, &p.model[0][0]);
        glUniformMatrix3fv(at.normalMatrix, 1, GL_FALSE, &p.normalMatrix[0][0]);
        glUniform4fv(at.tint, 1, &p.tint.x);
        glUniform1f(at.emissive, p.emissive);
        glUniform1i(at.surface, p.surface);
        program.identityModel = false;
    }
    if (at.look >= 0 && program.lookSurface != d.surface) {
        // Draws are sorted by surface within a program, so this changes once per surface.
        program.lookSurface = d.surface;
        const auto look = shaders::lookConstants(d.surface);
        glUniform4fv(at.look, GLsizei(look.size()), &look[0].x);
    }
    if (!mapMode && !depthOnly_) {
        const uint32_t key = d.lights.key();
        if (key != program.lightKey) {
            program.lightKey = key;
            // Fewer lights than the program takes: black ones for the rest. (A program for each
            // count would shade a little less but cost more to build and to keep than it saves.)
            Vec4 positions[kLightsPerDraw], colors[kLightsPerDraw], directions[kLightsPerDraw];
            for (int i = 0; i < kLightsPerDraw; ++i) {
                positions[i] = Vec4(0, -1e4f, 0, 1);  // out of its own reach
                colors[i] = Vec4(0);
                directions[i] = Vec4(0, 0, 1, 0);  // a wide cone: no edge to divide by
            }
            for (int i = 0; i < d.lights.count; ++i) {
                const FrameLight& f = frameLights_[d.lights.index[i]];
                positions[i] = Vec4(Vec3(f.position), 1.0f / f.position.w);
                colors[i] = f.color;
                directions[i] = f.direction;
            }
            glUniform4fv(at.lightPosition, kLightsPerDraw, &positions[0].x);
            glUniform4fv(at.lightColor, kLightsPerDraw, &colors[0].x);
            glUniform4fv(at.lightDirection, kLightsPerDraw, &directions[0].x);
        }
    }
    glBindVertexArray(d.vao);
    glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(d.first) * sizeof(uint32_t)));
    ++building_.sceneDrawCalls;
    building_.triangles += d.count / 3;
}

void GlRenderer::drawView(const Camera& camera, GLuint framebuffer, int x, int y, int width, int height,
                          bool mapMode) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(x, y, width, height);
    // A screen camera without a background of its own shows the fog, tone mapped as the shader
    // maps it, so distant geometry melts into it.
    Vec3 background = camera.backgroundColor;
    if (!mapMode && background == Vec3(0)) background = settings_.fogColor;
    Vec3 clear = toDisplay(background, mapMode ? 1.0f : settings_.exposure, !mapMode);
    glClearColor(clear.x, clear.y, clear.z, 1);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    // What moves goes over the static part's copy, already in the target.
    if (!(mapMode && mapPart_ == MapPart::Moving))
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (mapMode ? GL_STENCIL_BUFFER_BIT : 0));

    viewProjection_ = projectionOf(camera, float(width) / float(height)) * viewOf(camera);
    Frustum frustum;
    {
        // Planes from the rows of the matrix: each is inside where dot(plane, point) >= 0.
        Mat4 t = glm::transpose(viewProjection_);
        Vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (int i = 0; i < 6; ++i) frustum.planes[i] = planes[i] / glm::length(Vec3(planes[i]));
    }
    eye_ = framing_ ? framing_->eye : camera.object().position();
    viewport_ = Vec4(float(x), float(y), float(width), float(height));
    ++viewStamp_;
    if (mapMode)
        frameLights_.clear();
    else
        gatherLights(camera, frustum);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, noiseTexture_);
    glActiveTexture(GL_TEXTURE0);

    opaque_.clear();
    transparent_.clear();
    placements_.clear();
    if (!mapMode || mapPart_ != MapPart::Moving) collectStatic(camera, frustum, mapMode);
    // A map's canvas takes the moving views that keep still; what goes over it, the others.
    const Stillness stillness = !mapMode || mapPart_ == MapPart::All ? Stillness::Any
                                : mapPart_ == MapPart::Static      ? Stillness::Still
                                                                   : Stillness::Moving;
    collectMoving(camera, frustum, mapMode, stillness);
    // Opaque by program, then near to far, so the depth test turns away what is hidden before it
    // is shaded; transparent far to near, blended over it. A change of program costs the software
    // rasteriser far more than a draw, and the depth pass has already laid down the big faces, so
    // grouping by program loses little of the near-to-far order's gain. (The map has one program.)
    // (Ties go by place in the buffer, so the order is the same every frame; a stable sort would
    // allocate.)
    std::sort(opaque_.begin(), opaque_.end(), [mapMode](const Draw& a, const Draw& b) {
        if (!mapMode && a.surface != b.surface) {
            const int pa = shaders::programSurface(a.surface), pb = shaders::programSurface(b.surface);
            return pa != pb ? pa < pb : a.surface < b.surface;
        }
        return a.distance != b.distance ? a.distance < b.distance
                                        : std::tie(a.vao, a.first) < std::tie(b.vao, b.first);
    });
    std::sort(transparent_.begin(), transparent_.end(), [](const Draw& a, const Draw& b) {
        return a.distance != b.distance ? a.distance > b.distance
                                        : std::tie(a.vao, a.first) < std::tie(b.vao, b.first);
    });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The map shows the inside of walls its near plane cuts, so it keeps every face.
    if (mapMode)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the world is left-handed: outward faces turn clockwise on screen
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (!mapMode && depthPrepass_ && !depthDraws_.empty()) {
        // The big faces' depth first, in few calls and no colour, so the costly surface programs
        // then shade little that is hidden: walls, floors and ceilings are most of what overlaps.
        depthSorted_.clear();
        joinNeighbours(depthDraws_, depthSorted_, kDepthMergeGap, [](const Draw&, const Draw&) { return true; });
        std::sort(depthSorted_.begin(), depthSorted_.end(),
                  [](const Draw& a, const Draw& b) { return a.distance < b.distance; });
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        depthOnly_ = true;
        for (const Draw& d : depthSorted_) draw(d, mapMode);
        depthOnly_ = false;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Let the rasteriser start on the depth while the colour pass is sent.
        glFlush();
    }
    // In a map the cuts go over the house and under what moves (drawn after them, as it is over
    // a canvas).
    const bool cuts = mapMode && mapPart_ != MapPart::Moving;
    int sent = 0;
    for (const Draw& d : opaque_) {
        if (cuts && d.placement >= 0) continue;
        draw(d, mapMode);
        // Sent in parts, so the rasteriser shades one part while the next is being sent.
        if (!mapMode && ++sent % kDrawsPerFlush == 0) glFlush();
    }

    if (cuts && !opaque_.empty()) {
        drawMapCuts(camera, float(width) / float(height));
        for (const Draw& d : opaque_)
            if (d.placement >= 0) draw(d, mapMode);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Draw& d : transparent_) draw(d, mapMode);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::drawMapCuts(const Camera& camera, float aspect) {
    // Seen from above, a wall cut by the near plane shows nothing of itself: its sides are edge on
    // and its top is cut away, so the floor would show through. Counting the faces of everything
    // beyond the plane (back faces up, front faces down, with the far plane out of reach so no
    // solid is cut twice) leaves a non-zero count exactly where the plane is inside a solid.
    const Mat4 drawnWith = viewProjection_;
    viewProjection_ = projectionOf(camera, aspect, camera.nearClip + 1e4f) * viewOf(camera);
    ++viewStamp_;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    // Only the walls' layer reaches through the slice (floors, stairs and furniture lie under it,
    // ceilings over it), and what moves (doors, items, the figure) stays under the cut.
    static const int walls = layers::index("Walls");
    for (const Draw& d : opaque_)
        if (d.placement < 0 && d.layer == walls) draw(d, true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Then the cut's colour wherever the count is not zero, as one quad over the whole target.
    if (!screenQuadVao_) {
        Vertex corners[4];
        const Vec2 at[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            corners[i].position = Vec3(at[i], 0);
            corners[i].color = Vec4(0.01f, 0.009f, 0.008f, 1);
            corners[i].surface = int32_t(Surface::Void);
            corners[i].glow = 1;
        }
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        glGenVertexArrays(1, &screenQuadVao_);
        glGenBuffers(2, screenQuadBuffers_);
        glBindVertexArray(screenQuadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, screenQuadBuffers_[0]);
        bufferVertices(corners, 4);
        bindVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, screenQuadBuffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    }
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    viewProjection_ = Mat4(1);
    ++viewStamp_;
    placements_.push_back({Mat4(1), glm::mat3(1), Vec4(1), 1, int(Surface::Void)});
    draw({screenQuadVao_, 0, 6, -1, int(placements_.size()) - 1, 0, {}}, true);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    viewProjection_ = drawnWith;
    ++viewStamp_;
}

void GlRenderer::drawOverlay() {
    char lines[4][112];
    std::snprintf(lines[0], sizeof lines[0], "frame %.2f ms (%.0f fps)", stats_.frameMs,
                  stats_.frameMs > 0 ? 1000.0 / stats_.frameMs : 0.0);
    std::snprintf(lines[1], sizeof lines[1], "physics %.2f ms  logic %.2f ms  render %.2f ms",
                  stats_.physicsMs, stats_.logicMs, stats_.renderMs);
    std::snprintf(lines[2], sizeof lines[2], "draw calls %d  triangles %d (hidden %d)", stats_.drawCalls,
                  stats_.triangles, stats_.hiddenTriangles);
    std::snprintf(lines[3], sizeof lines[3], "static blocks %d  moving %d  culled %d  hidden %d  lights %d",
                  stats_.staticBatches, stats_.dynamicDrawn, stats_.culled, stats_.occluded, stats_.lights);
    const int size = std::max(14, height_ / 48);
    const float lineHeight = font_.lineHeight(size);
    painter_.panel({8, 8, float(size) * 30, lineHeight * 4 + 12}, Vec4(0, 0, 0, 0.6f), 6);
    for (int i = 0; i < 4; ++i)
        painter_.text(font_, lines[i], {16, 8 + 6 + font_.ascender(size) + lineHeight * float(i)}, size,
                      Vec4(0.85f, 1.0f, 0.8f, 1));
}

bool GlRenderer::readPixels(Picture& out) const {
    if (!ready_) return false;
    out.width = width_;
    out.height = height_;
    std::vector<uint8_t> raw(size_t(width_) * size_t(height_) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    out.rgba.resize(raw.size());
    // GL's first row is the bottom one.
    const size_t row = size_t(width_) * 4;
    for (int yy = 0; yy < height_; ++yy)
        std::copy_n(&raw[size_t(height_ - 1 - yy) * row], row, &out.rgba[size_t(yy) * row]);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

bool GlRenderer::readTexture(const std::string& name, Picture& out) const {
    auto it = targets_.find(name);
    if (it == targets_.end()) return false;
    const RenderTarget& t = it->second.current();
    std::vector<uint8_t> raw(size_t(t.width) * size_t(t.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    out.width = t.width;
    out.height = t.height;
    out.rgba.resize(raw.size());
    const size_t row = size_t(t.width) * 4;
    for (int yy = 0; yy < t.height; ++yy)
        std::copy_n(&raw[size_t(t.height - 1 - yy) * row], row, &out.rgba[size_t(yy) * row]);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace hm
