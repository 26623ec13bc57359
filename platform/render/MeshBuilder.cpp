/*
 * Grows one indexed triangle mesh out of solids. The shape methods work out corners, normals and
 * uv in local space, pass them through vertex, which applies the current transform and look, and
 * join the returned indices into triangles. Look and transform are shared state that stays until
 * set again, so they have to be set before the parts they are meant for.
 */
#include "platform/render/MeshBuilder.h"

#include <cmath>

namespace hm {

namespace {
constexpr float kPi = 3.14159265358979f;
}

MeshBuilder& MeshBuilder::look(int surface, const Vec4& color, float glow) {
    surface_ = surface;
    color_ = color;
    glow_ = glow;
    return *this;
}

uint32_t MeshBuilder::vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
    Vertex v;
    v.position = Vec3(transform_ * Vec4(p, 1));
    // The inverse transpose keeps normals square to the surface when the transform scales
    // unevenly, as for an oval bottle.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform_)));
    v.normal = glm::normalize(normalMatrix * n);
    v.uv = uv;
    v.color = color_;
    v.surface = surface_;
    v.glow = glow_;
    mesh_.vertices.push_back(v);
    return uint32_t(mesh_.vertices.size() - 1);
}

void MeshBuilder::index(uint32_t a, uint32_t b, uint32_t c) {
    mesh_.indices.push_back(a);
    mesh_.indices.push_back(b);
    mesh_.indices.push_back(c);
}

// Each face gets four vertices of its own, 24 in all, because a shared corner could hold just one
// normal and the edges would shade round.
void MeshBuilder::box(const Vec3& center, const Vec3& size) {
    const Vec3 half = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // v runs up the side faces and along +Z on top and bottom; u = v x n keeps u x v = n,
        // so the corners below go counter-clockwise seen from outside.
        Vec3 v = std::abs(n.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        Vec3 u = glm::cross(v, n);
        // With axis-aligned n, u and v the dot products pick out half extents. For size (2, 4, 6)
        // and n = +X, v is +Y and u is -Z, giving hn = 1, hu = 3 and hv = 2.
        float hn = glm::dot(glm::abs(n), half), hu = glm::dot(glm::abs(u), half),
              hv = glm::dot(glm::abs(v), half);
        Vec3 c = center + n * hn;
        Vec3 corners[4] = {c - u * hu - v * hv, c + u * hu - v * hv, c + u * hu + v * hv,
                           c - u * hu + v * hv};
        uint32_t first = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t id = vertex(corners[i], n, Vec2(glm::dot(corners[i], u), glm::dot(corners[i], v)));
            if (i == 0) first = id;
        }
        index(first, first + 1, first + 2);
        index(first, first + 2, first + 3);
    }
}

// The normal comes from a, b and c, so d has to lie in their plane. Those three must be distinct
// and not in line, or a zero vector would be normalised.
void MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    Vec3 u = glm::normalize(b - a);
    Vec3 v = glm::cross(n, u);
    uint32_t first = vertex(a, n, Vec2(glm::dot(a, u), glm::dot(a, v)));
    vertex(b, n, Vec2(glm::dot(b, u), glm::dot(b, v)));
    vertex(c, n, Vec2(glm::dot(c, u), glm::dot(c, v)));
    vertex(d, n, Vec2(glm::dot(d, u), glm::dot(d, v)));
    index(first, first + 1, first + 2);
    index(first, first + 2, first + 3);
}

void MeshBuilder::triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    Vec3 u = glm::normalize(b - a);
    Vec3 v = glm::cross(n, u);
    uint32_t first = vertex(a, n, Vec2(glm::dot(a, u), glm::dot(a, v)));
    vertex(b, n, Vec2(glm::dot(b, u), glm::dot(b, v)));
    vertex(c, n, Vec2(glm::dot(c, u), glm::dot(c, v)));
    index(first, first + 1, first + 2);
}

// Each stretch between two profile points becomes a band with two rings of its own, so
// neighbouring bands can differ in normal at the point they share. Too few points or segments add
// nothing.
void MeshBuilder::lathe(const std::vector<Vec2>& profile, const Vec3& base, int segments) {
    if (profile.size() < 2 || segments < 3) return;
    const size_t count = profile.size() - 1;
    // Outward normal of each profile segment in the (radius, height) plane.
    std::vector<Vec2> segmentNormals(count);
    float maxRadius = 0.01f;
    for (size_t k = 0; k < count; ++k) {
        Vec2 d = profile[k + 1] - profile[k];
        // A quarter turn of the direction gives the normal: a segment going up, (0, 1), faces out
        // at (1, 0), and one going outwards, (1, 0), faces down at (0, -1). Listing a profile from
        // the top down therefore faces it inwards.
        Vec2 n(d.y, -d.x);
        float len = glm::length(n);
        segmentNormals[k] = len > 1e-6f ? n / len : Vec2(1, 0);
        maxRadius = std::max(maxRadius, std::max(profile[k].x, profile[k + 1].x));
    }
    const float hardCos = std::cos(40.0f * kPi / 180.0f);
    // Both bands at a soft corner add the same two normals, so their edges match and the seam
    // disappears.
    auto endNormal = [&](size_t k, size_t point) {
        // The normal at one end of segment k: smoothed with the neighbour across a soft corner.
        Vec2 own = segmentNormals[k];
        if (point == k && k > 0 && glm::dot(own, segmentNormals[k - 1]) > hardCos)
            return glm::normalize(own + segmentNormals[k - 1]);
        if (point == k + 1 && k + 1 < count && glm::dot(own, segmentNormals[k + 1]) > hardCos)
            return glm::normalize(own + segmentNormals[k + 1]);
        return own;
    };
    float arc = 0;
    for (size_t k = 0; k < count; ++k) {
        float segmentLength = glm::length(profile[k + 1] - profile[k]);
        if (segmentLength < 1e-6f) continue;
        uint32_t rings[2];
        for (int end = 0; end < 2; ++end) {
            size_t point = k + size_t(end);
            Vec2 p = profile[point];
            Vec2 n = endNormal(k, point);
            float v = arc + (end ? segmentLength : 0);
            // A ring has segments + 1 vertices: the last repeats the first position with u at a
            // full turn, so the pattern doesn't run backwards across the closing strip.
            for (int j = 0; j <= segments; ++j) {
                float t = 2 * kPi * float(j) / float(segments);
                float c = std::cos(t), s = std::sin(t);
                uint32_t id = vertex(base + Vec3(p.x * c, p.y, p.x * s), Vec3(n.x * c, n.y, n.x * s),
                                     Vec2(t * maxRadius, v));
                if (j == 0) rings[end] = id;
            }
        }
        for (int j = 0; j < segments; ++j) {
            uint32_t a0 = rings[0] + uint32_t(j), a1 = a0 + 1;
            uint32_t b0 = rings[1] + uint32_t(j), b1 = b0 + 1;
            index(a0, b0, b1);
            index(a0, b1, a1);
        }
        arc += segmentLength;
    }
}

// Starting and ending the profile on the axis closes both ends, and its right-angled corners are
// too sharp to be smoothed.
void MeshBuilder::cylinder(const Vec3& base, float radius, float height, int segments) {
    lathe({{0, 0}, {radius, 0}, {radius, height}, {0, height}}, base, segments);
}

void MeshBuilder::ellipsoid(const Vec3& center, const Vec3& radii, int rings, int segments) {
    if (rings < 2 || segments < 3) return;
    uint32_t first = uint32_t(mesh_.vertices.size());
    float around = (radii.x + radii.z) * 0.5f;
    for (int i = 0; i <= rings; ++i) {
        float phi = -kPi / 2 + kPi * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            float t = 2 * kPi * float(j) / float(segments);
            Vec3 unit(std::cos(phi) * std::cos(t), std::sin(phi), std::cos(phi) * std::sin(t));
            // Dividing by the radii tilts the normal towards the flatter direction: with radii (2,
            // 1, 2), unit (0.71, 0.71, 0) becomes about (0.45, 0.89, 0). No radius may be zero.
            vertex(center + unit * radii, glm::normalize(unit / radii), Vec2(t * around, phi * radii.y));
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            uint32_t a0 = first + uint32_t(i) * row + uint32_t(j), a1 = a0 + 1;
            uint32_t b0 = a0 + row, b1 = b0 + 1;
            index(a0, b0, b1);
            index(a0, b1, a1);
        }
}

void MeshBuilder::torus(const Vec3& center, float ringRadius, float tubeRadius, int ringSegments,
                        int tubeSegments, float arcDegrees, float tubeFrom, float tubeTo) {
    if (ringSegments < 3 || tubeSegments < 2) return;
    uint32_t first = uint32_t(mesh_.vertices.size());
    float arc = glm::radians(arcDegrees), from = glm::radians(tubeFrom), to = glm::radians(tubeTo);
    for (int i = 0; i <= ringSegments; ++i) {
        float a = arc * float(i) / float(ringSegments);
        Vec3 radial(std::cos(a), 0, std::sin(a));
        for (int j = 0; j <= tubeSegments; ++j) {
            float b = from + (to - from) * float(j) / float(tubeSegments);
            Vec3 n = radial * std::cos(b) + Vec3(0, std::sin(b), 0);
            vertex(center + radial * ringRadius + n * tubeRadius, n, Vec2(a * ringRadius, b * tubeRadius));
        }
    }
    const uint32_t row = uint32_t(tubeSegments + 1);
    for (int i = 0; i < ringSegments; ++i)
        for (int j = 0; j < tubeSegments; ++j) {
            uint32_t a = first + uint32_t(i) * row + uint32_t(j);
            uint32_t b = a + row, c = b + 1, d = a + 1;
            index(a, d, c);
            index(a, c, b);
        }
}

Mesh MeshBuilder::finish() {
    mesh_.computeBounds();
    // Meshes live as long as their scene; growing by doubling left up to half of them unused.
    mesh_.vertices.shrink_to_fit();
    mesh_.indices.shrink_to_fit();
    Mesh out = std::move(mesh_);
    // A moved-from mesh has no promised contents, so a fresh one takes its place before more parts
    // are added. Look and transform carry over.
    mesh_ = Mesh{};
    return out;
}

}  // namespace hm
