#pragma once
#include <GLES3/gl3.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/desktop/Font.h"
#include "platform/desktop/GlProgram.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/UiPainter.h"
#include "platform/desktop/UiRenderer.h"

namespace hm {

class Camera;
class Light;
class MeshView;
class SceneLighting;
struct Mesh;

// What the last frame cost, for the debug overlay and benchmarks.
struct RenderStats {
    int drawCalls = 0;       // scene and interface
    int sceneDrawCalls = 0;  // every camera's scene draws
    int triangles = 0;
    int staticBatches = 0;  // merged buffers of the scene's static meshes
    int dynamicDrawn = 0;   // moving meshes drawn, all cameras
    int culled = 0;         // meshes and batches outside the view, all cameras
    int lights = 0;         // lights used by the screen camera
    double frameMs = 0;     // the whole frame, from beginFrame to the end of render
    double physicsMs = 0;   // from the frame's start to the end of its last physics step
    double logicMs = 0;     // from there to the start of rendering: updates, routines, after-updates
    double renderMs = 0;    // drawing
};

// Draws the engine's current scene with OpenGL ES 3.0 as a Subsystem: the screen camera, every
// camera that renders into a texture (the minimap), then the interface and the debug overlay.
//
// Static meshes (MeshView::isStatic) are merged once per scene into big buffers per layer, material
// and 12 m cell of floor plan, so a whole house takes a few dozen draws; a batch is rebuilt when
// one of its views is hidden, shown, removed or stops being static. Everything else is drawn per
// object after frustum culling. Each camera draws only the layers in its culling mask.
//
// Add it to the engine after the physics subsystem: its physics-step hook then marks the end of
// each physics step, which splits the frame's time into physics and logic.
class GlRenderer : public Subsystem {
  public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL ES 3.0 context. False with a message when shaders or the font fail.
    bool initialize(std::string& error, const std::string& fontPath = Font::kDefaultPath);
    // The drawable's size in pixels (the window's, on high-DPI screens larger than its size).
    void setTargetSize(int width, int height);
    int targetWidth() const { return width_; }
    int targetHeight() const { return height_; }

    void beginFrame() override;
    void physicsStep(float dt) override;
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void render() override;

    // Draws a scene into the default framebuffer now (render() does this for the engine's scene).
    void drawScene(const Scene* scene);

    // The frame just drawn, read back before it is shown.
    bool readPixels(Picture& out) const;
    // A render texture's picture (the minimap), top row first as shown.
    bool readTexture(const std::string& name, Picture& out) const;
    // The GL texture a camera renders into, 0 when no camera has drawn under that name.
    GLuint texture(const std::string& name) const;

    void setDebugOverlay(bool on) { debugOverlay_ = on; }
    bool debugOverlay() const { return debugOverlay_; }
    void toggleDebugOverlay() { debugOverlay_ = !debugOverlay_; }
    void setDrawInterface(bool on) { drawInterface_ = on; }

    const RenderStats& stats() const { return stats_; }
    Font& font() { return font_; }
    UiPainter& painter() { return painter_; }

  private:
    struct GpuMesh {
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
        GLsizei indexCount = 0;
        bool hasOpaque = false, hasTransparent = false;  // parts with a surface of their own
        bool hasInherited = false;                       // parts taking the view's material
        std::weak_ptr<const Mesh> source;
    };
    struct Batch {
        GpuMesh gpu;
        int layer = 0;
        int surface = 0;
        int cellX = 0, cellZ = 0;
        Vec3 boundsMin{0}, boundsMax{0};
        std::vector<MeshView*> views;
        // Each view as it was merged: its mesh, and the look baked into the vertices.
        struct Merged {
            std::shared_ptr<const Mesh> mesh;
            Vec3 color{1};
            float emissive = 0;
            int surface = 0;
            bool drawn = false;
        };
        std::vector<Merged> merged;
        bool dirty = false;
    };
    struct RenderTarget {
        GLuint framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    struct LightSlot {
        Vec4 position, color, direction;
        float score;
    };
    struct Frustum {
        Vec4 planes[6];
        bool intersects(const Vec3& boundsMin, const Vec3& boundsMax) const;
        bool intersectsSphere(const Vec3& centre, float radius) const;
    };
    struct DynamicDraw {
        MeshView* view;
        const GpuMesh* gpu;
        Mat4 model;
        float distance;
    };
    struct ViewSettings {
        Vec3 ambient{0.035f, 0.04f, 0.055f};
        Vec3 fogColor{0.008f, 0.009f, 0.012f};
        float fogDensity = 0.09f, exposure = 1.2f, vignette = 0.45f, grain = 0.035f;
    };

    void gather(const Scene& scene);
    void buildBatches(const Scene& scene);
    void rebuildBatch(Batch& batch);
    void releaseBatches();
    void refreshBatches();
    const GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& mesh);
    void upload(GpuMesh& gpu, const Mesh& mesh);
    void release(GpuMesh& gpu);
    RenderTarget& renderTarget(const std::string& name, int width, int height);
    void drawView(const Camera& camera, GLuint framebuffer, int x, int y, int width, int height,
                  bool mapMode);
    void chooseLights(const Camera& camera, const Frustum& frustum);
    void drawGpu(const GpuMesh& gpu);
    void drawOverlay();

    // Uniform locations of a scene program (-1 where a program has no such uniform).
    struct Slots {
        GLint viewProjection, model, normalMatrix, tint, emissive, surface, cameraPosition, ambient, fogColor,
            fogDensity, lightCount, lightPosition, lightColor, lightDirection, surfaceColor, surfaceLook,
            exposure, vignette, grain, time, viewport, pass, noise;
    };
    bool buildProgram(GlProgram& program, Slots& slots, const char* fragment, std::string& error);

    GlProgram scene_, map_;
    Slots sceneSlots_{}, mapSlots_{};
    const Slots* at_ = &sceneSlots_;
    GLuint noiseTexture_ = 0;
    Font font_;
    UiPainter painter_;
    UiRenderer interface_;
    int width_ = 1, height_ = 1;
    bool ready_ = false, debugOverlay_ = false, drawInterface_ = true;

    const Scene* batchedScene_ = nullptr;
    std::vector<std::unique_ptr<Batch>> batches_;
    std::unordered_set<const MeshView*> batchedViews_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::map<std::string, RenderTarget> targets_;

    // Gathered once a frame, storage kept between frames.
    std::vector<MeshView*> views_;
    std::vector<Light*> lights_;
    std::vector<Camera*> textureCameras_;
    const SceneLighting* lighting_ = nullptr;
    std::vector<DynamicDraw> opaque_, transparent_;
    std::vector<LightSlot> lightSlots_;
    Vec4 lightPositions_[8], lightColors_[8], lightDirections_[8];
    int lightCount_ = 0;
    ViewSettings settings_;

    RenderStats stats_, building_;
    using TimePoint = std::chrono::steady_clock::time_point;
    TimePoint frameStart_{}, physicsEnd_{};
    bool sawPhysics_ = false;
    double time_ = 0;
};

}  // namespace hm
