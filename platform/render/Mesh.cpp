/*
 * Measures bounds and merges meshes for batching: appendResolved runs append, then walks just the
 * vertices it added to settle their surface and glow. Appending leaves the bounds as they were, so
 * computeBounds has to run afterwards.
 */
#include "platform/render/Mesh.h"

#include <algorithm>

namespace hm {

void Mesh::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

void Mesh::append(const Mesh& other, const Mat4& transform, const Vec4& tint) {
    auto base = uint32_t(vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale; it needs a transform
    // with no zero scale.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    vertices.reserve(vertices.size() + other.vertices.size());
    for (auto v : other.vertices) {
        v.position = Vec3(transform * Vec4(v.position, 1));
        v.normal = glm::normalize(normalMatrix * v.normal);
        v.color *= tint;
        vertices.push_back(v);
    }
    indices.reserve(indices.size() + other.indices.size());
    // Indices in other count from its own first vertex, so base shifts them past the vertices
    // already here.
    for (uint32_t i : other.indices) indices.push_back(base + i);
}

void Mesh::appendResolved(const Mesh& other, const Mat4& transform, const Vec4& tint, int surface,
                          float emissive) {
    size_t first = vertices.size();
    append(other, transform, tint);
    for (size_t i = first; i < vertices.size(); ++i) {
        Vertex& v = vertices[i];
        if (v.surface < 0) v.surface = surface;
        v.glow *= emissive;
    }
}

}  // namespace hm
