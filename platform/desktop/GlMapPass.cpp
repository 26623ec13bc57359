#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshView.h"

namespace hm {

namespace {

constexpr int kCanvasScale = 2;               // a map canvas spans this many of its views across and down
constexpr uint64_t kCanvasSettleFrames = 30;  // frames after its slice moved before it is drawn wide again

}  // namespace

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
        target.picture = ++picturesDrawn_;
        pair.shown = into;
    }
}

uint64_t GlRenderer::pictureIn(GLuint texture) const {
    for (const auto& [name, pair] : targets_)
        for (const RenderTarget& t : pair.target)
            if (t.color == texture) return t.picture;
    return 0;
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

}  // namespace hm
