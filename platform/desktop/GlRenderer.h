#pragma once
#include <GLES3/gl3.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/desktop/Font.h"
#include "platform/desktop/GlOcclusion.h"
#include "platform/desktop/GlProgram.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/UiPainter.h"
#include "platform/desktop/UiRenderer.h"
#include "platform/render/Mesh.h"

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
    int depthTriangles = 0;   // of those, laid down in the depth pass alone
    int staticBatches = 0;    // buffers of the scene's static meshes
    int dynamicDrawn = 0;     // moving meshes drawn, all cameras
    int culled = 0;           // meshes and cells outside the view, all cameras
    int occluded = 0;         // meshes and cells in view but hidden behind walls and floors
    int hiddenTriangles = 0;  // triangles of those
    int lights = 0;           // lights reaching the screen camera's view
    int programsBuilt = 0;    // surface programs compiled while drawing (a scene's own are built as it loads)
    double frameMs = 0;       // the whole frame, from beginFrame to the end of render
    double physicsMs = 0;     // from the frame's start to the end of its last physics step
    double logicMs = 0;       // from there to the start of rendering: updates, routines, after-updates
    double renderMs = 0;      // drawing
};

// Draws the engine's current scene with OpenGL ES 3.0 as a Subsystem: the screen camera (at the
// view scale, stretched over the target), the interface and the debug overlay, then every camera
// that renders into a texture (the minimap: every few frames, only when something it shows has
// changed, into the one of its two textures the interface is not showing, over a window into a
// kept canvas of its static part while it only slides with the player). Made for the software
// rasteriser as much as for a phone's GPU: it sends as few triangles and pixels as it can, and as
// few draw calls.
//
// Static meshes (MeshView::isStatic) are merged once per scene into one buffer per layer and
// storey-high slab of the house; inside it the triangles are sorted by surface, then by cell of
// floor plan, so the cells in view that share a surface and their lights draw in one call. A
// block is rebuilt when one of its views is hidden, shown, recoloured, removed or stops being
// static. Everything else is drawn per object. Each camera draws only the layers in its culling
// mask; cells and objects outside its view, or hidden behind the big static faces in front of
// them (see OcclusionBuffer), are left out.
//
// Each surface has programs of its own holding only that surface's detail, so a pixel pays for
// one surface's look; each draw is lit only by the few lights whose range reaches it (the torch
// first, then the brightest there); the big static faces go into the depth buffer first and the
// rest follow program by program, each near to far, so hidden pixels fail the depth test before
// they are shaded while programs change as seldom as they can.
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
    bool initialize(std::string& error, const std::string& fontPath = Font::interfaceFacePath());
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

    // Called before each frame first draws into the window (the default framebuffer): a window
    // that shows frames on another thread waits there until the last one is out.
    void setBeforeWindowDraw(std::function<void()> wait) { beforeWindowDraw_ = std::move(wait); }

    // The frame just drawn, read back before it is shown.
    bool readPixels(Picture& out) const;
    // A render texture's picture (the minimap), top row first as shown.
    bool readTexture(const std::string& name, Picture& out) const;
    // The GL texture a camera renders into, 0 when no camera has drawn under that name.
    GLuint texture(const std::string& name) const;

    void setDebugOverlay(bool on) { debugOverlay_ = on; }
    bool debugOverlay() const { return debugOverlay_; }
    void toggleDebugOverlay() { debugOverlay_ = !debugOverlay_; }
    // The player's brightness: a gain on the scene's exposure (1 as the house is lit).
    void setBrightness(float gain) { brightness_ = std::max(0.0f, gain); }
    void setDrawInterface(bool on) { drawInterface_ = on; }
    // Cameras that render into a texture draw every this many frames (1: every frame); the
    // texture keeps the last picture in between. A map need not follow the player at full rate.
    void setTextureCameraInterval(int frames) { textureCameraInterval_ = frames < 1 ? 1 : frames; }
    // Leaving out what walls and floors hide (on by default; off to compare pictures).
    void setOcclusionCulling(bool on) { occlusionCulling_ = on; }
    // Depth first, then colour where it is nearest (on by default).
    void setDepthPrepass(bool on) { depthPrepass_ = on; }
    // The screen camera's picture is drawn at this share of the target's width and height, then
    // stretched over it (0.25 to 1; the interface always at full size). Pixels are most of what a
    // software rasteriser pays for, and a dark, foggy picture loses little by a softer one.
    void setViewScale(float scale);
    float viewScale() const { return viewScale_; }
    float brightness() const { return brightness_; }
    // The size the screen camera's picture is drawn at.
    int viewWidth() const;
    int viewHeight() const;
    // The GL is drawing on the CPU (no GPU): known once initialize() has run.
    bool softwareRasteriser() const { return software_; }

    // The most lights one draw is lit by.
    static constexpr int kLightsPerDraw = 4;

    const RenderStats& stats() const { return stats_; }
    Font& font() { return font_; }
    UiPainter& painter() { return painter_; }

  private:
    // A run of triangles of one surface inside a buffer; surface -1 takes the view's material.
    struct Part {
        int surface = -1;
        GLsizei first = 0, count = 0;  // in indices
    };
    // A mesh's buffers, triangles grouped by surface with the transparent ones last.
    struct GpuMesh {
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
        GLsizei indexCount = 0;
        std::vector<Part> parts;
        std::weak_ptr<const Mesh> source;
    };
    // A square of floor plan inside a block.
    struct Cell {
        int x = 0, z = 0;
        Vec3 boundsMin{0}, boundsMax{0};
        size_t firstPart = 0, partCount = 0;           // into the block's parts, one per surface
        GLsizei depthFirst = 0, depthCount = 0;        // its opaque triangles, in the block's depth indices
        // Its big faces' corners in the block's occluders.
        size_t firstOccluderCorner = 0, occluderCorners = 0;
        int triangles = 0;
    };
    // The static triangles of one layer in one slab of the house.
    struct Block {
        GpuMesh gpu;  // its parts are the cells' parts, in index order
        int layer = 0, slab = 0;
        Vec3 boundsMin{0}, boundsMax{0};
        GLsizei opaqueIndices = 0;                        // transparent surfaces come after this many indices
        GLuint depthVao = 0, depthIndexBuffer = 0;        // the opaque triangles again, cell by cell
        std::vector<Cell> cells;
        std::vector<Part> cellParts;
        std::vector<Vec3> occluders;  // big opaque triangles, three corners each, world space, cell by cell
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
        uint64_t drawn = 0;    // what its camera saw when it last drew (see textureViewKey)
        uint64_t picture = 0;  // which picture it holds, numbered across targets (0: none yet)
    };
    // A light that reaches the view this frame, as the shaders take it.
    struct FrameLight {
        Vec4 position, color,
            direction;  // xyz and range; rgb times intensity, w 1 for a spot; forward and cone cosine
        bool spot = false, torch = false;
        float brightness = 0;  // of its colour, for choosing among lights
    };
    // The lights of one draw, spots first: indices into frameLights_.
    struct LightSet {
        uint8_t count = 0;
        uint8_t index[kLightsPerDraw] = {};
        uint32_t key() const;
    };
    struct Frustum {
        Vec4 planes[6];
        bool intersects(const Vec3& boundsMin, const Vec3& boundsMax) const;
        bool intersectsSphere(const Vec3& centre, float radius) const;
    };
    // The pose and look of a moving view, worked out once per camera.
    struct Placement {
        Mat4 model;
        glm::mat3 normalMatrix;
        Vec4 tint;
        float emissive;
        int surface;
    };
    struct Draw {
        GLuint vao;
        GLsizei first, count;
        int surface;    // -1 in the map: each vertex's own
        int placement;  // into placements_; -1 for static geometry, already in world space
        float distance;
        LightSet lights;
        int layer = -1;  // of a static block's draw in the map, for its cut
    };
    struct ViewSettings {
        Vec3 ambient{0.035f, 0.04f, 0.055f};
        Vec3 fogColor{0.008f, 0.009f, 0.012f};
        float fogDensity = 0.09f, exposure = 1.2f, vignette = 0.45f, grain = 0.035f;
    };

    // Uniform locations of a program (-1 where a program has no such uniform).
    struct Slots {
        GLint viewProjection, model, normalMatrix, tint, emissive, cameraPosition, ambient, fogColor,
            fogDensity, lightPosition, lightColor, lightDirection, exposure, vignette, grain, time, viewport,
            noise, surface, surfaceColor, look;
    };
    // A program and what was last set in it, so unchanged uniforms are not sent again.
    struct Program {
        GlProgram program;
        Slots slots{};
        int state = 0;  // 0 not built yet, 1 ready, -1 failed to build
        uint64_t viewStamp = 0;
        uint32_t lightKey = 0;
        bool identityModel = false;
        int lookSurface = -1;  // whose look it was last given, in a program that draws several
    };

    void gather(const Scene& scene);
    void buildBlocks(const Scene& scene);
    void rebuildBlock(Block& block);
    // A block's triangles, in the world and cut to the cells, into merged.
    struct BlockTriangle {
        uint32_t corner[3];
        int order;  // surfaceOrder of its surface
        int cellX, cellZ;
        int cell = 0;
        bool occluder = false;
    };
    void mergeViews(Block& block, Mesh& merged, std::vector<BlockTriangle>& triangles);
    // The cells and their parts, and the merged buffer in the cells' order.
    void layOutCells(Block& block, Mesh& merged, std::vector<BlockTriangle>& triangles);
    // The opaque triangles again, cell by cell, for the depth pass; the big faces' corners for
    // the occlusion buffer.
    void uploadDepthFaces(Block& block, const Mesh& merged, const std::vector<BlockTriangle>& triangles);
    void releaseBlocks();
    void releaseDepthFaces(Block& block);
    // Packs vertices into the GL's layout and fills the bound array buffer with them.
    void bufferVertices(const Vertex* vertices, size_t count);
    static void bindVertexLayout();
    void refreshBlocks();
    const GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& mesh);
    void upload(GpuMesh& gpu, const Mesh& mesh);
    void release(GpuMesh& gpu);
    // (Re)makes t at this size when it is not; false when the GL refuses the framebuffer.
    static bool sizeTarget(RenderTarget& t, int width, int height);
    static void releaseTarget(RenderTarget& t);
    // Draws the cameras that render into textures: only those whose texture is not made yet, or
    // (when their turn has come) the others.
    void drawTextureCameras(bool onlyNew);
    // Sums up what a texture camera would draw now: its own pose and settings, the static blocks'
    // builds, and the pose and look of every moving mesh it can see. The same sum, the same picture.
    uint64_t textureViewKey(const Camera& camera) const;
    // The same for its static part alone.
    uint64_t staticViewKey(const Camera& camera, int width, int height) const;
    void drawTextureCamera(const Camera& camera, RenderTarget& target);
    void drawView(const Camera& camera, GLuint framebuffer, int x, int y, int width, int height,
                  bool mapMode);
    // Paints where the map camera's near plane cuts through a solid (walls, stairs) in the cut's
    // colour; call after the map's opaque draws, with opaque_ still holding them.
    void drawMapCuts(const Camera& camera, float aspect);
    void collectStatic(const Camera& camera, const Frustum& frustum, bool mapMode);
    // The big faces of the blocks in view into the occlusion buffer.
    void fillOcclusion(const Frustum& frustum);
    // Which moving views a pass takes: all, or (for a map's canvas and what goes over it) those
    // that have kept still a while, or the others.
    enum class Stillness { Any, Still, Moving };
    void collectMoving(const Camera& camera, const Frustum& frustum, bool mapMode,
                       Stillness stillness = Stillness::Any);
    // Notes which moving views changed pose or look this frame; returns a sum over those a camera
    // draws that have kept still for kStillFrames (their canvas holds them).
    uint64_t stillViewsKey(const Camera& camera);
    bool keptStill(const MeshView* view) const;
    void gatherLights(const Camera& camera, const Frustum& frustum);
    LightSet chooseLights(const Vec3& boundsMin, const Vec3& boundsMax) const;
    void spotsFirst(LightSet& set) const;
    // The lights of two draws as one set, when they fit in one draw.
    bool joinLights(const LightSet& a, const LightSet& b, LightSet& out) const;
    void draw(const Draw& d, bool mapMode);
    // The depth of what is opaque near the eye, before any colour.
    void drawDepthPass();
    bool linkProgram(Program& program, const char* vertex, const std::string& fragment, std::string& error);
    // The program for a surface lit by at most one spot, or by two.
    Program& sceneProgram(int surface, bool twoSpots);
    void buildSurfaceProgram(int surface, bool twoSpots);
    void buildScenePrograms(const Scene& scene);
    void drawOverlay();
    // Draws each pass that follows the view once, a few pixels into the window (drawn over by
    // the first frame): a software GL builds its code for a kind of pass when one first draws,
    // tens of milliseconds that would otherwise fall into the first frame.
    void warmUp();

    Program map_, depth_;
    bool depthOnly_ = false;  // drawing the depth pass
    bool depthPrepass_ = true;
    // At the index shaders::programSurface gives each surface: programs that take a cone on their
    // first light only, and (made for a scene with two spots or more) on their first two.
    std::vector<Program> surfacePrograms_, twoSpotPrograms_;
    Program* current_ = nullptr;
    uint64_t viewStamp_ = 0;  // counts views drawn, so each program knows when its view changed
    Mat4 viewProjection_{1};
    Vec3 eye_{0};
    Vec4 viewport_{0};
    GLuint noiseTexture_ = 0;
    GLuint screenQuadVao_ = 0, screenQuadBuffers_[2] = {0, 0};  // the map's cut colour over its target
    Font font_;
    UiPainter painter_;
    UiRenderer interface_;
    int width_ = 1, height_ = 1;
    bool ready_ = false, debugOverlay_ = false, drawInterface_ = true;
    int textureCameraInterval_ = 3;
    uint64_t framesDrawn_ = 0;
    // The frame after a scene's load at which the heap's free pages are handed back.
    static constexpr uint64_t kTrimAfterFrames = 3;
    uint64_t trimAfter_ = kTrimAfterFrames;
    bool occlusionCulling_ = true;
    OcclusionBuffer occlusion_;

    const Scene* blockedScene_ = nullptr;
    std::vector<std::unique_ptr<Block>> blocks_;
    uint64_t blockBuilds_ = 0;  // counts block (re)builds, so texture cameras see static changes
    std::unordered_set<const MeshView*> blockedViews_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    // A texture camera's picture in two targets: the interface shows one while the next frame's
    // picture goes into the other, so drawing it never waits for the interface to be shaded.
    struct TexturePair {
        RenderTarget target[2];
        int shown = 0;
        RenderTarget& current() { return target[shown]; }
        const RenderTarget& current() const { return target[shown]; }
    };
    std::map<std::string, TexturePair> targets_;
    uint64_t picturesDrawn_ = 0;
    // The picture a texture camera's texture holds, for the interface's layer; 0 for any other.
    uint64_t pictureIn(GLuint texture) const;
    // Each texture camera's static part (the house, its cut, its glass) as last drawn, with its
    // depth and stencil: only what moves is drawn over a copy of it. An orthographic camera that
    // only slides (the map following the player) takes its view as a window into a canvas wider
    // than the view, drawn again when the window would leave it.
    struct MapCanvas {
        RenderTarget target;
        uint64_t still = 0;       // the moving views it holds (see stillViewsKey)
        Vec3 centre{0};           // where the camera stood when it was drawn
        uint64_t lastChange = 0;  // frame its slice or look last changed (0: never)
    };
    std::map<std::string, MapCanvas> canvases_;
    // A texture camera drawn from another place than its own, or wider (its orthographic size
    // times scale): for the canvas and for the window into it.
    struct Framing {
        Vec3 eye{0};
        float scale = 1;
    };
    std::optional<Framing> framing_;
    Mat4 viewOf(const Camera& camera) const;
    Mat4 projectionOf(const Camera& camera, float aspect, float farPlane = 0) const;
    uint64_t canvasKey(const Camera& camera, int width, int height) const;
    uint64_t lookKey(const Camera& camera, int width, int height) const;
    enum class MapPart { All, Static, Moving };
    // Moving views that keep still this many frames (closed doors, items lying about) go into a
    // map's canvas instead of being drawn over it every time: a house's doors are thousands of
    // triangles. Each time a view moves again it must keep still twice as long (up to 64 times),
    // so what stops and goes (the enemy on its rounds) does not have the canvas drawn again and
    // again.
    static constexpr uint64_t kStillFrames = 30;
    static constexpr uint32_t kMostStillDoublings = 6;
    struct Pose {
        uint64_t key = 0, since = 0;  // its pose and look, and the frame they last changed
        uint32_t moves = 0;           // times it changed, up to kMostStillDoublings
        uint64_t seen = 0;            // the frame it was last among the scene's views
    };
    std::unordered_map<const MeshView*, Pose> poses_;
    uint64_t posesFrame_ = ~0ull;
    MapPart mapPart_ = MapPart::All;
    RenderTarget view_;  // the screen camera's picture, copied over the target
    bool viewTargetFailed_ = false;
    std::function<void()> beforeWindowDraw_;
    float viewScale_ = 1;
    float brightness_ = 1;
    bool software_ = false;

    // Gathered once a frame, storage kept between frames.
    std::vector<MeshView*> views_;
    std::vector<Light*> lights_;
    std::vector<Camera*> textureCameras_;
    const SceneLighting* lighting_ = nullptr;
    std::vector<FrameLight> frameLights_;
    std::vector<Placement> placements_;
    std::vector<Draw> opaque_, transparent_, staticOpaque_, depthSorted_, depthDraws_;
    std::vector<const Block*> blocksInView_;
    // Scratch of the block builder.
    std::vector<uint32_t> sortedIndices_, remap_;
    std::vector<uint8_t> packed_;  // vertices on their way to the GL
    std::vector<Vertex> pieces_;
    std::vector<GLsizei> surfaceStarts_;
    ViewSettings settings_;

    RenderStats stats_, building_;
    using TimePoint = std::chrono::steady_clock::time_point;
    TimePoint frameStart_{}, physicsEnd_{};
    bool sawPhysics_ = false;
    double time_ = 0;
};

}  // namespace hm
