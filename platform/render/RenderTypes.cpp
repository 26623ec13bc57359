/*
 * Binds the render components to the registry: each add call names a type, and the calls chained
 * to it pair a string with a pointer to one of its members. Renaming a member breaks the build
 * here, while the string can stay as it is, so the two are free to differ.
 */
#include "platform/render/RenderTypes.h"

#include "platform/core/LayerMask.h"
#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/render/FixedHeading.h"
#include "platform/render/Light.h"
#include "platform/render/MeshView.h"
#include "platform/render/SceneLighting.h"

namespace hm {

void registerRenderTypes(Registry& r) {
    r.add<MeshView>("MeshView")
        .field("meshName", &MeshView::meshName)
        .field("material", &MeshView::material)
        .field("color", &MeshView::color)
        .field("size", &MeshView::size)
        .field("steps", &MeshView::steps)
        .field("emissive", &MeshView::emissive)
        .field("isStatic", &MeshView::isStatic);
    // cullingMask goes through fieldAs with LayerNames, unlike the plain fields around it, so keep
    // that form when editing the list. MakeCurrent is the one method bound in this function; the
    // other entries are data members.
    r.add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("isCurrent", &Camera::isCurrent)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("renderToTexture", &Camera::renderToTexture)
        .field("textureName", &Camera::textureName)
        .field("textureWidth", &Camera::textureWidth)
        .field("textureHeight", &Camera::textureHeight)
        .fieldAs<LayerNames>("cullingMask", &Camera::cullingMask)
        .field("backgroundColor", &Camera::backgroundColor)
        .operation("MakeCurrent", &Camera::MakeCurrent);
    r.add<FixedHeading>("FixedHeading").field("eulerDegrees", &FixedHeading::eulerDegrees);
    r.add<Light>("Light")
        .field("kind", &Light::kind)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle)
        .field("flicker", &Light::flicker);
    // These seven are all the members SceneLighting declares; a setting added to that class needs
    // a line here too.
    r.add<SceneLighting>("SceneLighting")
        .field("ambientColor", &SceneLighting::ambientColor)
        .field("ambientIntensity", &SceneLighting::ambientIntensity)
        .field("fogColor", &SceneLighting::fogColor)
        .field("fogDensity", &SceneLighting::fogDensity)
        .field("exposure", &SceneLighting::exposure)
        .field("vignette", &SceneLighting::vignette)
        .field("grain", &SceneLighting::grain);
}

}  // namespace hm
