/*
 * Turns a camera's pose and lens settings into view and projection matrices, and decides which
 * camera the screen shows. onEnabled and MakeCurrent both stamp shownAt_ from one growing counter,
 * and findCurrent takes the marked camera with the highest stamp, so several cameras may be marked
 * at once. Cameras that render to a texture stay out of that choice.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace hm {

namespace {
// Counts cameras being shown; only the order matters, so one count serves every scene.
uint64_t g_shownCount = 0;
}  // namespace

void Camera::onEnabled() {
    shownAt_ = ++g_shownCount;
}

int Camera::screenCullingMask() {
    int minimap = layers::index("Minimap");
    // With no such layer every bit is set; otherwise one bit is cleared, so index 3 gives ~8.
    return minimap < 0 ? -1 : int(~(1u << minimap));
}

Mat4 Camera::viewMatrix() const {
    return viewMatrixFrom(object().position());
}

Mat4 Camera::viewMatrixFrom(const Vec3& eye) const {
    const Object& o = object();
    // The world is left-handed (right +X, up +Y, forward +Z), so are the view and projection.
    return glm::lookAtLH(eye, eye + o.forward(), o.up());
}

Mat4 Camera::projectionMatrix(float aspect, float farOverride, float sizeScale) const {
    aspect = aspect > 0 ? aspect : 1;
    float nearPlane = nearClip > 0 ? nearClip : 0.01f;
    float far = farOverride > 0 ? farOverride : farClip;
    // The far plane must lie beyond the near one, or the projection breaks down: near 2 and far 1
    // give far 3.
    float farPlane = far > nearPlane ? far : nearPlane + 1;
    if (orthographic) {
        float h = orthographicSize * sizeScale, w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearPlane, farPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearPlane, farPlane);
}

void Camera::MakeCurrent() {
    if (Scene* s = object().scene()) {
        for (Camera* c : s->findComponents<Camera>(true))
            if (c != this && !c->renderToTexture) c->isCurrent = false;
    }
    isCurrent = true;
    shownAt_ = ++g_shownCount;
}

Camera* Camera::findCurrent(const Scene& scene) {
    Camera* marked = nullptr;
    Camera* first = nullptr;
    scene.forEachObject(
        [&](Object& o) {
            if (!o.activeInHierarchy()) return;
            for (auto& c : o.components()) {
                auto* cam = dynamic_cast<Camera*>(c.get());
                if (!cam || cam->renderToTexture || !cam->isActiveAndEnabled()) continue;
                if (!first) first = cam;
                // The comparison is strict, so on equal stamps the camera visited first stays.
                if (cam->isCurrent && (!marked || cam->shownAt_ > marked->shownAt_)) marked = cam;
            }
        },
        false);
    return marked ? marked : first;
}

}  // namespace hm
