/*
 * Compares the portable float text with the standard library's over chosen edge cases and many
 * random bit patterns, reading each text back with both readers. A second test checks that both
 * readers refuse the same malformed texts.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/core/BitCast.h"
#include "platform/core/FloatText.h"

namespace {

// Without a precision, to_chars writes the shortest text that reads back to the same value. It
// adds no terminating zero, so the string is cut at the returned end.
std::string standardText(float v) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string portableText(float v) {
    char text[64];
    return std::string(text, hm::writeFloatPortable(text, text + sizeof text, v));
}

// The portable form must write what the standard library writes, so a preference file reads the
// same in every build, and read it back to the same bits.
TEST(FloatText, PortableFormMatchesTheStandardOneAndReadsBackExactly) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 4.9f,
                                 0.1f,
                                 40.0f,
                                 -1e3f,
                                 1e10f,
                                 123456789.0f,
                                 3.0e-5f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, not random numbers, spread over the exponents, from tiny to huge values.
        float v = hm::bitCast<float>(std::uint32_t(random()));
        // Only NaN differs from itself. It is left out because its text cannot carry its payload
        // bits back.
        if (v == v) values.push_back(v);
    }
    for (float v : values) {
        const std::string text = portableText(v);
        ASSERT_EQ(text, standardText(v)) << "bits " << hm::bitCast<std::uint32_t>(v);
        float back = 0;
        ASSERT_TRUE(hm::readFloatPortable(text, back)) << text;
        // Bits are compared because -0.0f == 0.0f holds, which would hide a lost sign.
        ASSERT_EQ(hm::bitCast<std::uint32_t>(back), hm::bitCast<std::uint32_t>(v)) << text;
        ASSERT_TRUE(hm::readFloat(text, back)) << text;
        ASSERT_EQ(hm::bitCast<std::uint32_t>(back), hm::bitCast<std::uint32_t>(v)) << text;
    }
    float nan = 0;
    EXPECT_EQ(portableText(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_TRUE(hm::readFloatPortable("nan", nan) && nan != nan);
}

TEST(FloatText, BothFormsRefuseTheSameTexts) {
    // Several start with a valid number, such as "1.5x" or "infinite", so a reader must use up the
    // whole text. "1e99" is too large for a float and "1e-99" too small.
    for (const char* text : {"", " 1", "1 ", "+1", "0x1p3", "1,5", "1e", "e5", "-", ".", "1.5x", "1e99",
                             "1e-99", "infinite", "--1"}) {
        float standard = 0, portable = 0;
        EXPECT_FALSE(hm::readFloat(text, standard)) << '"' << text << '"';
        EXPECT_FALSE(hm::readFloatPortable(text, portable)) << '"' << text << '"';
    }
}

}  // namespace
