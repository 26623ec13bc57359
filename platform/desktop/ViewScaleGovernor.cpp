/*
 * Feeds each frame time into a smoothed average and moves the scale by one step when that average
 * leaves the band from 0.65 to 1.1 times the budget.
 */
#include "platform/desktop/ViewScaleGovernor.h"

#include <algorithm>
#include <cmath>

namespace hm {

ViewScaleGovernor::ViewScaleGovernor(float start, float lowest, double budgetMs)
    : scale_(start), lowest_(std::min(lowest, start)), highest_(start), budget_(budgetMs) {}

float ViewScaleGovernor::frame(double ms) {
    if (!std::isfinite(ms) || ms < 0) return scale_;
    ms = std::min(ms, 100.0);
    // A running average over about the last ten frames, started afresh after each step.
    average_ = seen_ == 0 ? ms : average_ + (ms - average_) * 0.1;
    if (++seen_ < kSettleFrames) return scale_;
    float next = scale_;
    if (average_ > budget_ * 1.1)
        next = std::max(lowest_, scale_ - kStep);
    else if (average_ < budget_ * 0.65)
        next = std::min(highest_, scale_ + kStep);
    // At the lowest or highest scale nothing changes, so the average runs on instead of starting
    // afresh.
    if (next != scale_) {
        scale_ = next;
        seen_ = 0;
    }
    return scale_;
}

}  // namespace hm
