/*
 * Moves meshes into GL buffers and makes the off-screen targets to draw into. A mesh is looked up
 * in a cache; at its first use its triangles are grouped by surface into index ranges, its
 * vertices are packed smaller, and both go into buffers under one vertex array. The scratch
 * vectors for packing and sorting belong to the renderer and are refilled by each upload. The GL
 * context has to be current throughout.
 */
#include <algorithm>
#include <glm/gtc/packing.hpp>

#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlRendererParts.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace hm {

using namespace gldetail;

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
    // -1 leaves the surface to the view that shows the mesh.
    int8_t surface;
    uint8_t unused;
};
static_assert(sizeof(GpuVertex) == 36, "the vertex layout below follows GpuVertex field by field");

uint16_t half(float f) {
    return uint16_t(glm::packHalf1x16(f));
}
}  // namespace

// Fills whichever buffer is bound to GL_ARRAY_BUFFER, so the caller binds it first. glBufferData
// copies the bytes, which leaves packed_ free for the next mesh.
void GlRenderer::bufferVertices(const Vertex* vertices, size_t count) {
    packed_.resize(count * sizeof(GpuVertex));
    auto* out = reinterpret_cast<GpuVertex*>(packed_.data());
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        GpuVertex& g = out[i];
        g.position = v.position;
        // The fourth component only fills the top two bits. A normal of (0, 1, 0) stores 511 in
        // the middle ten bits.
        g.normal = glm::packSnorm3x10_1x2(Vec4(v.normal, 0));
        g.uv = v.uv;
        for (int k = 0; k < 4; ++k) g.color[k] = half(v.color[k]);
        g.glow = half(v.glow);
        // Clamped before narrowing: 200 becomes 127, where a plain cast would wrap to -56 and read
        // as the view's own surface.
        g.surface = int8_t(std::clamp(v.surface, -1, 127));
        g.unused = 0;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(packed_.size()), packed_.data(), GL_STATIC_DRAW);
}

// Records the layout in the bound vertex array and ties it to the bound GL_ARRAY_BUFFER, so both
// must be bound before the call. The locations have to agree with the vertex shaders' inputs.
void GlRenderer::bindVertexLayout() {
    const auto stride = GLsizei(sizeof(GpuVertex));
    auto offset = [](size_t bytes) { return reinterpret_cast<void*>(bytes); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    // GL takes this packed format only with four components; GL_TRUE scales 511 back to 1.0.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, offset(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_HALF_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, color)));
    glEnableVertexAttribArray(4);
    // The integer variant hands the shader -1 as an int, with no conversion to float.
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
    // A counting sort: each count goes one slot up, so the running sum leaves every bucket's first
    // triangle in its own slot. Triangles in buckets 2, 0, 2 give starts 0, 1, 1, 3.
    for (size_t t = 0; t < triangles; ++t) ++surfaceStarts_[size_t(bucketOf(t)) + 1];
    for (int b = 0; b < buckets; ++b) surfaceStarts_[size_t(b) + 1] += surfaceStarts_[size_t(b)];
    gpu.parts.clear();
    // The ranges are read before the copy below, which moves the starts. They are kept in indices,
    // three to a triangle.
    for (int b = 0; b < buckets; ++b) {
        GLsizei count = surfaceStarts_[size_t(b) + 1] - surfaceStarts_[size_t(b)];
        if (count == 0) continue;
        // Undoes bucketOf: with 10 surfaces, buckets 4 and 14 both mean surface 3, opaque and
        // transparent.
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
    // The vertex array remembers its index buffer, so this binding has to come while it is bound.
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

// Uploads a mesh at its first use and returns the cached copy afterwards; null for no mesh or one
// without indices. An edit made in place to a mesh already uploaded is not noticed here.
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
    // This also resets the struct, so the new size is stored after it.
    releaseTarget(t);
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps, and this texture has only its base level.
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
    // The default framebuffer is left bound, so a caller has to bind the target before drawing
    // into it.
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

}  // namespace hm
