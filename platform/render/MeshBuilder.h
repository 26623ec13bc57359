#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace hm {

// Builds meshes from simple solids: boxes, lathes (bottles, vases, shades), ellipsoids and tori.
// Every solid is wound counter-clockwise seen from outside and carries uv in metres, so the
// renderer's surface patterns keep their true scale. Parts take the current look and transform.
class MeshBuilder {
  public:
    // Look of the parts that follow: surface index (-1: the view's material), tint and glow share.
    MeshBuilder& look(int surface, const Vec4& color = Vec4(1), float glow = 0);
    MeshBuilder& look(Surface surface, const Vec4& color = Vec4(1), float glow = 0) {
        return look(int(surface), color, glow);
    }
    // Parts that follow inherit the view's material and glow fully with its emissive amount.
    MeshBuilder& inherit(const Vec4& color = Vec4(1)) { return look(-1, color, 1); }
    // Local-to-mesh transform applied to the parts that follow.
    void setTransform(const Mat4& m) { transform_ = m; }
    const Mat4& transform() const { return transform_; }

    // An axis-aligned box (in the current transform) by centre and full size.
    void box(const Vec3& center, const Vec3& size);
    // One flat quad, corners counter-clockwise seen from its front.
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
    void triangle(const Vec3& a, const Vec3& b, const Vec3& c);
    // A solid of revolution about +Y through base: profile points are (radius, height) from the
    // bottom up. Corners sharper than about 40 degrees stay hard; the rest are smoothed.
    void lathe(const std::vector<Vec2>& profile, const Vec3& base, int segments);
    // Closed cylinder about +Y standing on base.
    void cylinder(const Vec3& base, float radius, float height, int segments = 16);
    // Ellipsoid by centre and radii.
    void ellipsoid(const Vec3& center, const Vec3& radii, int rings = 10, int segments = 16);
    // Torus about +Y: ring radius and tube radius. arcDegrees below 360 leaves an open arc (a
    // padlock's shackle, starting on +X and turning towards +Z); tubeFrom/tubeTo limit the tube's
    // cross-section in degrees (0 outermost, 90 on top), which makes a donut's icing.
    void torus(const Vec3& center, float ringRadius, float tubeRadius, int ringSegments, int tubeSegments,
               float arcDegrees = 360, float tubeFrom = 0, float tubeTo = 360);

    Mesh& mesh() { return mesh_; }
    // The finished mesh with its bounds.
    Mesh finish();

  private:
    uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv);
    void index(uint32_t a, uint32_t b, uint32_t c);

    Mesh mesh_;
    Mat4 transform_{1};
    int surface_ = -1;
    Vec4 color_{1};
    float glow_ = 1;
};

}  // namespace hm
