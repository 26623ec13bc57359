#pragma once

namespace hm {

// Keeps a slow machine's frames steady by drawing the 3D view smaller: while frames take longer
// than the budget the view's scale steps down, and when there is room again it steps back up,
// never past where it started. Each step waits for the frame times to settle first, so the scale
// does not swing, and a frame that stalls (a scene loading) counts as no more than 100 ms.
class ViewScaleGovernor {
  public:
    ViewScaleGovernor(float start, float lowest, double budgetMs);

    // Takes the time a frame took; returns the scale to draw the next frame at.
    float frame(double ms);
    float scale() const { return scale_; }

    static constexpr float kStep = 0.05f;
    static constexpr int kSettleFrames = 30;

  private:
    float scale_, lowest_, highest_;
    double budget_;
    double average_ = 0;
    int seen_ = 0;
};

}  // namespace hm
