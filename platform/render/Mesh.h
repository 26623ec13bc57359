#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};     // surface coordinates in metres: procedural patterns are drawn at true scale
    Vec4 color{1};  // multiplies the material's colour; lets one batch hold many tints
    // A surface index (see Material.h) for parts of a shape that differ from the view's material,
    // such as a bed's mattress on its wooden frame; -1 takes the view's material.
    int32_t surface = -1;
    float glow = 1;  // share of the view's emissive amount this vertex shows (a lamp's bulb: 1, its base: 0)
};

// Triangles in an object's local space. Shared, immutable once handed to a view.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    Vec3 boundsMin{0}, boundsMax{0};

    void computeBounds();
    // Appends another mesh moved by a transform (used to batch static geometry).
    void append(const Mesh& other, const Mat4& transform, const Vec4& tint = Vec4(1));
    // As append, and settles each vertex's look for a batch: a vertex that inherits takes
    // surface, and every glow becomes an absolute emissive amount (glow * emissive).
    void appendResolved(const Mesh& other, const Mat4& transform, const Vec4& tint, int surface,
                        float emissive);
    size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace hm
