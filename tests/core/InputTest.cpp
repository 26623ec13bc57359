/*
 * Checks that button edges and axis deltas set between two frames show in the next frame only,
 * while held values stay.
 */
#include <gtest/gtest.h>

#include "platform/core/Input.h"

using hm::InputManager;

TEST(InputTest, ButtonEdgesBelongToTheFrameAfterTheyAreSet) {
    InputManager in;
    in.beginFrame(1);
    in.endFrame();
    in.setButton("Jump", true);  // between frames 1 and 2
    EXPECT_FALSE(in.buttonDown("Jump"));
    in.beginFrame(2);
    EXPECT_TRUE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.button("Jump"));
    in.endFrame();
    in.beginFrame(3);
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.button("Jump"));
    in.endFrame();
    in.setButton("Jump", false);
    in.beginFrame(4);
    EXPECT_TRUE(in.buttonUp("Jump"));
    EXPECT_FALSE(in.button("Jump"));
}

TEST(InputTest, AxesClampHeldValuesAndDeltasLastOneFrame) {
    InputManager in;
    // Held values are clamped, here from 3 to 1, and can be read before a frame has begun.
    in.setAxis("Horizontal", 3);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(in.axis("Unknown"), 0);
    in.beginFrame(1);
    in.endFrame();
    in.addAxisDelta("Horizontal1", 30);  // a swipe of 30 px
    in.beginFrame(2);
    // Deltas are not clamped: frame 2 reads the full 30, and frame 3 is back at 0.
    EXPECT_FLOAT_EQ(in.axis("Horizontal1"), 30);
    in.endFrame();
    in.beginFrame(3);
    EXPECT_FLOAT_EQ(in.axis("Horizontal1"), 0);
}
