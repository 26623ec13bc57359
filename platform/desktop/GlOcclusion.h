#pragma once
#include <cstddef>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

// A small depth picture of the big solid surfaces in view (walls, floors, ceilings), drawn on the
// CPU each frame before anything goes to the GL, so the renderer can leave out what lies wholly
// behind them: the rooms beyond a wall, the storeys above a ceiling. A house hides most of itself
// from any one place, and the software rasteriser pays for every triangle it is sent.
//
// Depth is the projection's z / w (linear across the screen), one value per cell sampled at the
// cell's centre. A box is hidden only when every cell its outline touches, and one more round
// it, holds a surface nearer than the box's nearest corner: the extra ring makes up for the
// centre sampling, which can let a surface's edge cover a cell it only partly covers.
class OcclusionBuffer {
  public:
    // Starts a frame seen through viewProjection (perspective or orthographic, depth -1..1 as GL's)
    // in a buffer of width x height cells, every cell empty.
    void begin(const Mat4& viewProjection, int width, int height);
    // Draws a world-space triangle into the buffer when its face is turned to the eye (corners
    // clockwise on screen, as the GL's front faces); parts behind the near plane are cut away.
    void addOccluder(const Vec3& a, const Vec3& b, const Vec3& c);
    // True when the world-space box is certainly hidden behind what was drawn. A box reaching
    // behind the eye or off the buffer's edges counts as seen.
    bool hides(const Vec3& boundsMin, const Vec3& boundsMax) const;

    int width() const { return width_; }
    int height() const { return height_; }
    // The nearest depth drawn into a cell (1 where nothing was), for tests.
    float depthAt(int x, int y) const { return depth_[size_t(y) * size_t(width_) + size_t(x)]; }

  private:
    void rasterize(const Vec4& a, const Vec4& b, const Vec4& c);

    Mat4 viewProjection_{1};
    int width_ = 0, height_ = 0;
    std::vector<float> depth_;
};

}  // namespace hm
