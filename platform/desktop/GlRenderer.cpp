#include "platform/desktop/GlRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/GlRendererParts.h"
#include "platform/desktop/GlShaders.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshView.h"
#include "platform/render/SceneLighting.h"

namespace hm {

using namespace gldetail;

namespace {

// Colour draws sent to the rasteriser at a time: each send wakes its threads and parks them again
// at the end; every 60 draws keeps them busy with fewer wake-ups than every 30, and a frame of
// binned triangles held at once (one send a frame) costs more memory and a longer wait at its end.
constexpr int kDrawsPerFlush = 60;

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
    // The minimap's picture changes only when its camera draws: in between, the layer keeps it.
    painter_.setPictureVersions([this](GLuint texture) { return pictureIn(texture); });
    if (!font_.load(fontPath, error)) return false;
    noiseTexture_ = makeNoiseTexture();
    // Latin, Greek and Cyrillic at the sizes the interface uses most, so menus open without hitches.
    for (int size : {18, 28}) {
        font_.prebake(0x20, 0x7E, size);
        font_.prebake(0xA0, 0xFF, size);
        font_.prebake(0x384, 0x3CE, size);
        font_.prebake(0x400, 0x45F, size);
    }
    warmUp();
    ready_ = true;
    return true;
}

void GlRenderer::warmUp() {
    RenderTarget small;
    if (sizeTarget(small, 6, 6)) {
        glBindFramebuffer(GL_FRAMEBUFFER, small.framebuffer);
        glViewport(0, 0, 6, 6);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // The copy of the view over the window, stretched and at full scale.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, small.framebuffer);
        glBlitFramebuffer(0, 0, 6, 6, 0, 0, 12, 12, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBlitFramebuffer(0, 0, 6, 6, 0, 0, 6, 6, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The interface's layer, its composite over the window and its quads straight over it.
        painter_.warmUp(font_, small.color);
        glFinish();
    }
    releaseTarget(small);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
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

    // The interface's layer is brought up to date (only where it changed) before the window.
    painter_.end();
    current_ = nullptr;  // the painter used programs of its own

    // The window from here on: the last frame may still be being shown from it.
    if (beforeWindowDraw_) beforeWindowDraw_();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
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
    if (painter_.layered())
        painter_.composite();
    else
        painter_.drawOver();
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
    if (font_.atlasFull()) {
        font_.reset();
        painter_.invalidate();  // the layer's glyphs came from places that now hold others
    }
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
    if (!mapMode && depthPrepass_) drawDepthPass();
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
