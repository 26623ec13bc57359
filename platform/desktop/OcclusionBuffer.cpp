#include "platform/desktop/OcclusionBuffer.h"

#include <algorithm>
#include <cmath>

namespace hm {

namespace {

// Twice the signed area of the triangle a, b, p (positive when p lies left of a to b).
float edge(const Vec2& a, const Vec2& b, const Vec2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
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
    if (area > -1e-6f) return;
    {
        std::swap(p1, p2);
        std::swap(s1, s2);
        area = -area;
    }
    const int x0 = std::max(0, int(std::floor(std::min({s0.x, s1.x, s2.x}))));
    const int x1 = std::min(width_ - 1, int(std::ceil(std::max({s0.x, s1.x, s2.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({s0.y, s1.y, s2.y}))));
    const int y1 = std::min(height_ - 1, int(std::ceil(std::max({s0.y, s1.y, s2.y}))));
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
    for (int y = y0; y <= y1; ++y) {
        const float dy = float(y - y0);
        float w0 = e0 + e0y * dy, w1 = e1 + e1y * dy, w2 = e2 + e2y * dy;
        float z = zStart + zy * dy;
        float* row = &depth_[size_t(y) * size_t(width_)];
        for (int x = x0; x <= x1; ++x) {
            if (w0 >= 0 && w1 >= 0 && w2 >= 0 && z < row[x] && z >= -1) row[x] = z;
            w0 += e0x;
            w1 += e1x;
            w2 += e2x;
            z += zx;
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
    const int x0 = int(std::floor(minX)) - 1, x1 = int(std::floor(maxX)) + 1;
    const int y0 = int(std::floor(minY)) - 1, y1 = int(std::floor(maxY)) + 1;
    if (x1 < 0 || y1 < 0 || x0 >= width_ || y0 >= height_) return false;  // off screen: the frustum decides
    if (x0 < 0 || y0 < 0 || x1 >= width_ || y1 >= height_) return false;
    for (int y = y0; y <= y1; ++y) {
        const float* row = &depth_[size_t(y) * size_t(width_)];
        for (int x = x0; x <= x1; ++x)
            if (row[x] >= nearest) return false;
    }
    return true;
}

}  // namespace hm
