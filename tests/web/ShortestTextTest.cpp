// The browser build writes the trace's numbers with harness::shortestText (its standard library has no
// floating-point to_chars); the page's trace must read exactly as the desktop's, which uses to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "harness/ShortestText.h"

namespace {

template <class T>
std::string viaToChars(T value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

TEST(ShortestText, MatchesToCharsOnTraceLikeValues) {
    // Positions, scales, rotations, volumes and times as the game and the trace have them, and the edges
    // of the fixed/scientific choice.
    const float floats[] = {470.4707f, 0.29f, -10.0f, 0.7f, 1280.0f, 960.0f, 160.749f, 1084.0f, 0.5f, 1.0f / 3.0f,
                            123456.0f, 1234567.0f, 1e7f, 1.5e7f, 1e-4f, 1.25e-5f, 0.001f, 100000.0f, 1e20f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(), -0.0625f, 3.0e-39f};
    for (float f : floats) EXPECT_EQ(harness::shortestText(f), viaToChars(f)) << "float " << double(f);
    const double doubles[] = {19.383, 0.016666666666666666, 1.0 / 3.0, 2.0 / 3.0, 1e21, 1e22, 123456789012.5,
                              1e-7, 5e-324, std::numeric_limits<double>::max(), -2.5e-10, 4.35, 0.1 + 0.2};
    for (double d : doubles) EXPECT_EQ(harness::shortestText(d), viaToChars(d)) << "double " << d;
}

TEST(ShortestText, MatchesToCharsOnRandomBitPatterns) {
    std::mt19937_64 random(20261225);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        float f;
        uint32_t low = uint32_t(bits);
        std::memcpy(&f, &low, sizeof f);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(f) && f != 0) {
            ASSERT_EQ(harness::shortestText(f), viaToChars(f)) << "float bits " << low;
            ++checked;
        }
        if (std::isfinite(d) && d != 0) {
            ASSERT_EQ(harness::shortestText(d), viaToChars(d)) << "double bits " << bits;
        }
    }
    EXPECT_GT(checked, 190000);
}

TEST(ShortestText, ZeroesAndSpecials) {
    EXPECT_EQ(harness::shortestText(0.0f), "0");
    EXPECT_EQ(harness::shortestText(-0.0), "-0");
    EXPECT_EQ(harness::shortestText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(harness::shortestText(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(harness::shortestText(std::nan("")), "nan");
}

}  // namespace
