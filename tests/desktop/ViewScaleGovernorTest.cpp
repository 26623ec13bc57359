#include <gtest/gtest.h>

#include "platform/desktop/ViewScaleGovernor.h"

namespace hm {
namespace {

// Feeds frames whose time depends on the scale, as a software rasteriser's do (the pixels go
// with its square), and returns the scale after them.
template <class Cost>
float run(ViewScaleGovernor& governor, int frames, Cost cost) {
    for (int i = 0; i < frames; ++i) governor.frame(cost(governor.scale()));
    return governor.scale();
}

TEST(ViewScaleGovernor, StepsDownUntilFramesFitTheBudgetAndNoFurtherThanItsFloor) {
    // 30 ms at half scale: about 16 ms at 0.35.
    ViewScaleGovernor slow(0.5f, 0.35f, 16.7);
    const float settled = run(slow, 2000, [](float s) { return 4.0 + 26.0 * (s * s) / 0.25; });
    EXPECT_NEAR(settled, 0.35f, 0.001f);
    // Hopelessly slow: it stops at its floor.
    ViewScaleGovernor hopeless(0.5f, 0.35f, 16.7);
    EXPECT_NEAR(run(hopeless, 2000, [](float) { return 80.0; }), 0.35f, 0.001f);
    // Fast enough at the start: nothing changes, and it never goes above where it began.
    ViewScaleGovernor fast(0.5f, 0.35f, 16.7);
    EXPECT_FLOAT_EQ(run(fast, 2000, [](float) { return 5.0; }), 0.5f);
}

TEST(ViewScaleGovernor, WaitsForFramesToSettleAndIgnoresAStall) {
    ViewScaleGovernor governor(0.5f, 0.35f, 16.7);
    // A scene loading: one long frame among quick ones changes nothing.
    governor.frame(3000);
    EXPECT_FLOAT_EQ(run(governor, 200, [](float) { return 8.0; }), 0.5f);
    // Slow for fewer frames than it waits: no step yet; then one step at a time.
    ViewScaleGovernor patient(0.5f, 0.35f, 16.7);
    EXPECT_FLOAT_EQ(run(patient, ViewScaleGovernor::kSettleFrames - 1, [](float) { return 40.0; }), 0.5f);
    EXPECT_NEAR(run(patient, 1, [](float) { return 40.0; }), 0.45f, 0.001f);
    EXPECT_NEAR(run(patient, ViewScaleGovernor::kSettleFrames - 1, [](float) { return 40.0; }), 0.45f, 0.001f);
    // When the machine frees up, it climbs back to where it started.
    EXPECT_NEAR(run(patient, 1000, [](float) { return 6.0; }), 0.5f, 0.001f);
    // Nonsense times are passed over.
    EXPECT_NEAR(patient.frame(-1), 0.5f, 0.001f);
}

}  // namespace
}  // namespace hm
