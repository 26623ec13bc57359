#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class Scene;

// A view into the scene from its object's pose, looking along the object's forward (+Z).
// The screen shows the camera the scene marks current; hiding places have cameras of their own
// and make one current while the player hides. A camera that renders to a texture (the minimap)
// is drawn every frame into the texture named textureName, which interface images can show.
class Camera : public Component {
  public:
    float fieldOfView = 60;               // vertical, degrees (perspective)
    float nearClip = 0.05f;               // m
    float farClip = 60;                   // m
    bool isCurrent = false;               // the screen shows this camera
    bool orthographic = false;            // parallel projection (the minimap's), else perspective
    float orthographicSize = 8;           // half the view's height in metres (orthographic)
    bool renderToTexture = false;         // draws into a texture instead of the screen
    std::string textureName = "minimap";  // the texture's name, for images that show it
    int textureWidth = 256;               // px
    int textureHeight = 256;              // px
    // Bit set of layer indices this camera draws. Screen cameras leave out "Minimap", whose
    // markers only the minimap camera should show.
    int cullingMask = screenCullingMask();
    Vec3 backgroundColor{0, 0, 0};  // linear RGB

    Mat4 viewMatrix() const;
    // The view this camera would have standing at eye, turned as it is.
    Mat4 viewMatrixFrom(const Vec3& eye) const;
    // Projection for a target of this width / height.
    // farPlane > 0 replaces farClip (the minimap's cut is found with a far plane out of reach);
    // an orthographic view is widened by sizeScale (a canvas round the minimap's view).
    Mat4 projectionMatrix(float aspect, float farPlane = 0, float sizeScale = 1) const;
    bool drawsLayer(int layer) const {
        return layer >= 0 && layer < 32 && (uint32_t(cullingMask) >> layer) & 1u;
    }

    // Operation: makes this the screen's camera; every other screen camera of the scene stops being current.
    void MakeCurrent();

    // The camera the screen shows: of the active cameras marked current, the one shown or made
    // current last (a hiding place's camera, shown while the player hides, takes the screen and
    // gives it back when hidden again); with none marked, the first active screen camera; null
    // when there is no active screen camera.
    static Camera* findCurrent(const Scene& scene);
    // Every layer but "Minimap".
    static int screenCullingMask();

    void onEnabled() override;

  private:
    uint64_t shownAt_ = 0;  // order in which cameras were last shown or made current
};

}  // namespace hm
