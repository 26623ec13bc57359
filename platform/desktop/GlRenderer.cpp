#include "platform/desktop/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

constexpr int kMaxLights = 8;
constexpr float kCellSize = 12.0f;  // m of floor plan per static batch cell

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
GLuint makeNoiseTexture() {
    constexpr int kCells = 32, kTexels = 8, kSize = kCells * kTexels;
    auto lattice = [](int x, int y) {
        uint32_t n = uint32_t((x & (kCells - 1)) + (y & (kCells - 1)) * 57) * 1103515245u + 12345u;
        n = (n << 13U) ^ n;
        n = n * (n * n * 15731U + 789221U) + 1376312589U;
        return float(n & 0x7fffffffU) / float(0x7fffffff);
    };
    std::vector<uint8_t> texels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int cx = x / kTexels, cy = y / kTexels;
            float fx = float(x % kTexels) / kTexels, fy = float(y % kTexels) / kTexels;
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            float top = lattice(cx, cy) + (lattice(cx + 1, cy) - lattice(cx, cy)) * fx;
            float bottom = lattice(cx, cy + 1) + (lattice(cx + 1, cy + 1) - lattice(cx, cy + 1)) * fx;
            texels[size_t(y) * kSize + size_t(x)] = uint8_t(std::lround((top + (bottom - top) * fy) * 255));
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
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

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    releaseBatches();
    for (auto& [mesh, gpu] : meshes_) release(gpu);
    for (auto& [name, t] : targets_) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    if (noiseTexture_) glDeleteTextures(1, &noiseTexture_);
    if (Engine::exists()) Engine::current().removeSubsystem(this);
}

bool GlRenderer::buildProgram(GlProgram& program, Slots& slots, const char* fragment, std::string& error) {
    if (!program.build(shaders::kSceneVertex, fragment, error)) return false;
    const GLuint p = program.id();
    auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
    slots = {u("uViewProjection"), u("uModel"),          u("uNormalMatrix"),   u("uTint"),
             u("uEmissive"),       u("uSurface"),        u("uCameraPosition"), u("uAmbient"),
             u("uFogColor"),       u("uFogDensity"),     u("uLightCount"),     u("uLightPosition"),
             u("uLightColor"),     u("uLightDirection"), u("uSurfaceColor"),   u("uSurfaceLook"),
             u("uExposure"),       u("uVignette"),       u("uGrain"),          u("uTime"),
             u("uViewport"),       u("uPass"),           u("uNoise")};
    // The surface table never changes: upload it once.
    std::vector<Vec4> colors, looks;
    for (int i = 0; i < surfaceCount(); ++i) {
        const SurfaceLook& l = surfaceLook(i);
        colors.emplace_back(l.baseColor, l.opacity);
        looks.emplace_back(l.roughness, l.metallic, l.patternScale, 0);
    }
    program.use();
    glUniform4fv(slots.surfaceColor, GLsizei(colors.size()), &colors[0].x);
    glUniform4fv(slots.surfaceLook, GLsizei(looks.size()), &looks[0].x);
    glUniform1i(slots.noise, 1);
    return true;
}

bool GlRenderer::initialize(std::string& error, const std::string& fontPath) {
    if (!buildProgram(scene_, sceneSlots_, shaders::kSceneFragment, error)) return false;
    if (!buildProgram(map_, mapSlots_, shaders::kMapFragment, error)) return false;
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
    releaseBatches();
    // Buffers of meshes no view holds any more go with the old scene.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    if (ready_) buildBatches(scene);
}

void GlRenderer::sceneUnloading(Scene&) {
    releaseBatches();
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
    if (lighting_) {
        settings_.ambient = lighting_->ambientColor * lighting_->ambientIntensity;
        settings_.fogColor = lighting_->fogColor;
        settings_.fogDensity = std::max(0.0f, lighting_->fogDensity);
        settings_.exposure = std::max(0.0f, lighting_->exposure);
        settings_.vignette = std::clamp(lighting_->vignette, 0.0f, 1.0f);
        settings_.grain = std::max(0.0f, lighting_->grain);
    }
}

void GlRenderer::drawScene(const Scene* scene) {
    building_ = RenderStats{};
    if (!ready_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (scene) {
        if (scene != batchedScene_) {
            releaseBatches();
            buildBatches(*scene);
        }
        refreshBatches();
        gather(*scene);
        for (Camera* camera : textureCameras_) {
            int w = std::clamp(camera->textureWidth, 8, 2048), h = std::clamp(camera->textureHeight, 8, 2048);
            RenderTarget& target = renderTarget(camera->textureName, w, h);
            drawView(*camera, target.framebuffer, 0, 0, w, h, true);
        }
        if (Camera* camera = Camera::findCurrent(*scene)) {
            drawView(*camera, 0, 0, 0, width_, height_, false);
            building_.lights = lightCount_;
        }
    }

    // The interface and the overlay on top of the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    painter_.begin(width_, height_);
    if (scene && drawInterface_)
        interface_.draw(*scene, painter_, font_, width_, height_,
                        [this](const std::string& name) { return texture(name); });
    if (debugOverlay_) drawOverlay();
    painter_.end();
    glDisable(GL_BLEND);
    building_.drawCalls = building_.sceneDrawCalls + painter_.drawCalls();
    building_.staticBatches = int(batches_.size());
    // Timings belong to render(); keep the last ones when drawing outside a frame.
    building_.frameMs = stats_.frameMs;
    building_.physicsMs = stats_.physicsMs;
    building_.logicMs = stats_.logicMs;
    building_.renderMs = stats_.renderMs;
    stats_ = building_;
    // Glyphs of a full atlas start again next frame rather than in the middle of this one.
    if (font_.atlasFull()) font_.reset();
}

// --- static batches -------------------------------------------------------------------------

void GlRenderer::buildBatches(const Scene& scene) {
    batchedScene_ = &scene;
    struct Key {
        int layer, surface, cellX, cellZ;
        bool operator<(const Key& o) const {
            return std::tie(layer, surface, cellX, cellZ) < std::tie(o.layer, o.surface, o.cellX, o.cellZ);
        }
    };
    std::map<Key, Batch*> byKey;
    scene.forEachObject(
        [&](Object& o) {
            for (const auto& c : o.components()) {
                auto* view = dynamic_cast<MeshView*>(c.get());
                if (!view || !view->isStatic || !view->isActiveAndEnabled()) continue;
                const auto& mesh = view->mesh();
                if (!mesh || mesh->indices.empty()) continue;
                Vec3 lo, hi;
                transformBounds(o.localToWorld(), mesh->boundsMin, mesh->boundsMax, lo, hi);
                Vec3 centre = (lo + hi) * 0.5f;
                Key key{o.layer(), view->surface(), int(std::floor(centre.x / kCellSize)),
                        int(std::floor(centre.z / kCellSize))};
                Batch*& batch = byKey[key];
                if (!batch) {
                    batches_.push_back(std::make_unique<Batch>());
                    batch = batches_.back().get();
                    batch->layer = key.layer;
                    batch->surface = key.surface;
                    batch->cellX = key.cellX;
                    batch->cellZ = key.cellZ;
                }
                batch->views.push_back(view);
                batchedViews_.insert(view);
            }
        },
        false);
    for (auto& batch : batches_) rebuildBatch(*batch);
}

void GlRenderer::rebuildBatch(Batch& batch) {
    Mesh merged;
    batch.merged.assign(batch.views.size(), Batch::Merged{});
    bool any = false;
    for (size_t i = 0; i < batch.views.size(); ++i) {
        MeshView* view = batch.views[i];
        if (!view->isStatic || !view->isActiveAndEnabled()) continue;
        const auto& mesh = view->mesh();
        if (!mesh) continue;
        merged.appendResolved(*mesh, view->object().localToWorld(), Vec4(view->color, 1), view->surface(),
                              view->emissive);
        batch.merged[i] = {mesh, view->color, view->emissive, view->surface(), true};
        any = true;
    }
    release(batch.gpu);
    batch.dirty = false;
    if (!any) return;
    merged.computeBounds();
    batch.boundsMin = merged.boundsMin;
    batch.boundsMax = merged.boundsMax;
    upload(batch.gpu, merged);
}

void GlRenderer::refreshBatches() {
    // A merged view that was hidden, shown, removed, re-meshed, recoloured (a lamp switched off)
    // or made movable rebuilds its batch.
    for (auto& batch : batches_) {
        for (size_t i = 0; i < batch->views.size() && !batch->dirty; ++i) {
            MeshView* view = batch->views[i];
            const Batch::Merged& was = batch->merged[i];
            bool drawn = view->isStatic && view->isActiveAndEnabled() && view->mesh();
            if (drawn != was.drawn)
                batch->dirty = true;
            else if (drawn && (view->mesh() != was.mesh || view->color != was.color ||
                               view->emissive != was.emissive || view->surface() != was.surface))
                batch->dirty = true;
        }
        if (batch->dirty) rebuildBatch(*batch);
    }
}

void GlRenderer::releaseBatches() {
    for (auto& batch : batches_) release(batch->gpu);
    batches_.clear();
    batchedViews_.clear();
    batchedScene_ = nullptr;
}

// --- buffers --------------------------------------------------------------------------------

void GlRenderer::upload(GpuMesh& gpu, const Mesh& mesh) {
    static_assert(sizeof(Vertex) == 56, "the vertex layout below follows Vertex field by field");
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(Vertex));
    auto offset = [](size_t bytes) { return reinterpret_cast<void*>(bytes); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 1, GL_INT, stride, offset(offsetof(Vertex, surface)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, glow)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpu.indexCount = GLsizei(mesh.indices.size());
    gpu.hasOpaque = gpu.hasTransparent = gpu.hasInherited = false;
    for (const Vertex& v : mesh.vertices) {
        if (v.surface < 0)
            gpu.hasInherited = true;
        else
            (surfaceIsTransparent(v.surface) ? gpu.hasTransparent : gpu.hasOpaque) = true;
    }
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

GlRenderer::RenderTarget& GlRenderer::renderTarget(const std::string& name, int width, int height) {
    RenderTarget& t = targets_[name];
    if (t.framebuffer && t.width == width && t.height == height) return t;
    if (t.framebuffer) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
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
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        logLine("render texture \"" + name + "\" is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

GLuint GlRenderer::texture(const std::string& name) const {
    auto it = targets_.find(name);
    return it == targets_.end() ? 0 : it->second.color;
}

// --- drawing --------------------------------------------------------------------------------

void GlRenderer::chooseLights(const Camera& camera, const Frustum& frustum) {
    lightSlots_.clear();
    const Object& eye = camera.object();
    const Vec3 eyePosition = eye.position();
    uint32_t seed = 1;
    for (Light* light : lights_) {
        ++seed;
        const Object& o = light->object();
        Vec3 position = o.position();
        float range = std::max(0.01f, light->range);
        if (!frustum.intersectsSphere(position, range)) continue;
        float score = glm::distance(position, eyePosition) - range;
        // The torch rides on the camera: it is always lit first.
        if (light->isSpot() && (&o == &eye || o.isDescendantOf(&eye))) score = -1e9f;
        float intensity = light->intensityAt(time_, seed);
        float cosine = std::cos(glm::radians(std::clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f));
        lightSlots_.push_back({Vec4(position, range),
                               Vec4(light->color * intensity, light->isSpot() ? 1.0f : 0.0f),
                               Vec4(glm::normalize(o.forward()), cosine), score});
    }
    size_t count = std::min<size_t>(lightSlots_.size(), kMaxLights);
    std::partial_sort(lightSlots_.begin(), lightSlots_.begin() + ptrdiff_t(count), lightSlots_.end(),
                      [](const LightSlot& a, const LightSlot& b) { return a.score < b.score; });
    for (size_t i = 0; i < count; ++i) {
        lightPositions_[i] = lightSlots_[i].position;
        lightColors_[i] = lightSlots_[i].color;
        lightDirections_[i] = lightSlots_[i].direction;
    }
    lightCount_ = int(count);
}

void GlRenderer::drawGpu(const GpuMesh& gpu) {
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++building_.sceneDrawCalls;
    building_.triangles += gpu.indexCount / 3;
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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProjection = camera.projectionMatrix(float(width) / float(height)) * camera.viewMatrix();
    Frustum frustum;
    {
        // Planes from the rows of the matrix: each is inside where dot(plane, point) >= 0.
        Mat4 t = glm::transpose(viewProjection);
        Vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (int i = 0; i < 6; ++i) frustum.planes[i] = planes[i] / glm::length(Vec3(planes[i]));
    }
    if (mapMode)
        lightCount_ = 0;
    else
        chooseLights(camera, frustum);

    const Vec3 eye = camera.object().position();
    at_ = mapMode ? &mapSlots_ : &sceneSlots_;
    (mapMode ? map_ : scene_).use();
    glUniformMatrix4fv(at_->viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniform3fv(at_->cameraPosition, 1, &eye.x);
    glUniform3fv(at_->ambient, 1, &settings_.ambient.x);
    glUniform3fv(at_->fogColor, 1, &settings_.fogColor.x);
    glUniform1f(at_->fogDensity, settings_.fogDensity);
    glUniform1i(at_->lightCount, lightCount_);
    if (lightCount_ > 0) {
        glUniform4fv(at_->lightPosition, lightCount_, &lightPositions_[0].x);
        glUniform4fv(at_->lightColor, lightCount_, &lightColors_[0].x);
        glUniform4fv(at_->lightDirection, lightCount_, &lightDirections_[0].x);
    }
    glUniform1f(at_->exposure, settings_.exposure);
    glUniform1f(at_->vignette, mapMode ? 0.0f : settings_.vignette);
    glUniform1f(at_->grain, mapMode ? 0.0f : settings_.grain);
    glUniform1f(at_->time, float(std::fmod(time_, 1000.0)));
    glUniform4f(at_->viewport, float(x), float(y), float(width), float(height));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, noiseTexture_);
    glActiveTexture(GL_TEXTURE0);

    // Sort the moving meshes into opaque and transparent draws.
    opaque_.clear();
    transparent_.clear();
    for (MeshView* view : views_) {
        const Object& o = view->object();
        if (!camera.drawsLayer(o.layer())) continue;
        if (view->isStatic && batchedViews_.count(view)) continue;
        const auto& mesh = view->mesh();
        const GpuMesh* gpu = gpuMesh(mesh);
        if (!gpu) continue;
        Mat4 model = o.localToWorld();
        Vec3 lo, hi;
        transformBounds(model, mesh->boundsMin, mesh->boundsMax, lo, hi);
        if (!frustum.intersects(lo, hi)) {
            ++building_.culled;
            continue;
        }
        float distance = glm::distance(eye, (lo + hi) * 0.5f);
        // Parts with their own surface decide for themselves; the rest follow the view's material.
        bool viewTransparent = surfaceIsTransparent(view->surface());
        if (gpu->hasOpaque || (gpu->hasInherited && !viewTransparent))
            opaque_.push_back({view, gpu, model, distance});
        if (gpu->hasTransparent || (gpu->hasInherited && viewTransparent))
            transparent_.push_back({view, gpu, model, distance});
        ++building_.dynamicDrawn;
    }

    auto drawDynamic = [&](const DynamicDraw& d) {
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix4fv(at_->model, 1, GL_FALSE, &d.model[0][0]);
        glUniformMatrix3fv(at_->normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
        Vec4 tint(d.view->color, 1);
        glUniform4fv(at_->tint, 1, &tint.x);
        glUniform1f(at_->emissive, d.view->emissive);
        glUniform1i(at_->surface, d.view->surface());
        drawGpu(*d.gpu);
    };
    auto setStatic = [&]() {
        const Mat4 identity(1);
        const glm::mat3 identity3(1);
        glUniformMatrix4fv(at_->model, 1, GL_FALSE, &identity[0][0]);
        glUniformMatrix3fv(at_->normalMatrix, 1, GL_FALSE, &identity3[0][0]);
        glUniform4f(at_->tint, 1, 1, 1, 1);
        glUniform1f(at_->emissive, 1);  // batches carry absolute glow
    };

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

    // Opaque: static batches, then moving meshes near to far so the depth test saves shading.
    glUniform1i(at_->pass, 0);
    setStatic();
    for (auto& batch : batches_) {
        if (!batch->gpu.vao || !batch->gpu.hasOpaque || !camera.drawsLayer(batch->layer)) continue;
        if (!frustum.intersects(batch->boundsMin, batch->boundsMax)) {
            ++building_.culled;
            continue;
        }
        glUniform1i(at_->surface, batch->surface);
        drawGpu(batch->gpu);
    }
    std::sort(opaque_.begin(), opaque_.end(),
              [](const DynamicDraw& a, const DynamicDraw& b) { return a.distance < b.distance; });
    for (const DynamicDraw& d : opaque_) drawDynamic(d);

    // Transparent: blended over the opaque picture, far to near, without writing depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUniform1i(at_->pass, 1);
    setStatic();
    for (auto& batch : batches_) {
        if (!batch->gpu.vao || !batch->gpu.hasTransparent || !camera.drawsLayer(batch->layer)) continue;
        if (!frustum.intersects(batch->boundsMin, batch->boundsMax)) continue;
        glUniform1i(at_->surface, batch->surface);
        drawGpu(batch->gpu);
    }
    std::sort(transparent_.begin(), transparent_.end(),
              [](const DynamicDraw& a, const DynamicDraw& b) { return a.distance > b.distance; });
    for (const DynamicDraw& d : transparent_) drawDynamic(d);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::drawOverlay() {
    char lines[4][96];
    std::snprintf(lines[0], sizeof lines[0], "frame %.2f ms (%.0f fps)", stats_.frameMs,
                  stats_.frameMs > 0 ? 1000.0 / stats_.frameMs : 0.0);
    std::snprintf(lines[1], sizeof lines[1], "physics %.2f ms  logic %.2f ms  render %.2f ms",
                  stats_.physicsMs, stats_.logicMs, stats_.renderMs);
    std::snprintf(lines[2], sizeof lines[2], "draw calls %d  triangles %d", stats_.drawCalls,
                  stats_.triangles);
    std::snprintf(lines[3], sizeof lines[3], "static batches %d  moving %d  culled %d  lights %d",
                  stats_.staticBatches, stats_.dynamicDrawn, stats_.culled, stats_.lights);
    const int size = std::max(14, height_ / 48);
    const float lineHeight = font_.lineHeight(size);
    painter_.panel({8, 8, float(size) * 26, lineHeight * 4 + 12}, Vec4(0, 0, 0, 0.6f), 6);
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
    const RenderTarget& t = it->second;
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
