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
    Vec2 uv{0};
    Vec4 color{1};  // multiplies the material's colour; lets one batch hold many tints
};

// Triangles in an object's local space. Shared, immutable once handed to a view.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    Vec3 boundsMin{0}, boundsMax{0};

    void computeBounds();
    // Appends another mesh moved by a transform (used to batch static geometry).
    void append(const Mesh& other, const Mat4& transform, const Vec4& tint = Vec4(1));
};

}  // namespace hm
