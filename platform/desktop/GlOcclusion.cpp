#include "platform/desktop/GlOcclusion.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/GlRenderer.h"

namespace hm {

namespace {

constexpr int kOcclusionWidth = 160;  // cells across the occlusion buffer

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

void GlRenderer::fillOcclusion(const Frustum& frustum) {
    const int down = std::max(1, int(std::lround(float(kOcclusionWidth) * viewport_.w / viewport_.z)));
    occlusion_.begin(viewProjection_, kOcclusionWidth, down);
    for (const Block* block : blocksInView_)
        for (const Cell& cell : block->cells) {
            if (cell.occluderCorners == 0 || !frustum.intersects(cell.boundsMin, cell.boundsMax)) continue;
            const Vec3* corners = block->occluders.data() + cell.firstOccluderCorner;
            for (size_t i = 0; i + 2 < cell.occluderCorners; i += 3)
                occlusion_.addOccluder(corners[i], corners[i + 1], corners[i + 2]);
        }
}

}  // namespace hm
