#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/AreaFilter.h"
#include "engine/render/Texture.h"

using engine::Image;

namespace {

struct Px {
    uint8_t r, g, b, a;
    bool operator==(const Px&) const = default;
};

Image picture(int w, int h, const std::vector<Px>& px) {
    Image img{w, h, {}};
    for (const Px& p : px) img.rgba.insert(img.rgba.end(), {p.r, p.g, p.b, p.a});
    return img;
}

std::vector<Px> pixelsOf(const Image& img) {
    std::vector<Px> out;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        out.push_back({img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]});
    return out;
}

constexpr Px kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0}, kGrey{100, 100, 100, 255};

}  // namespace

// Each new pixel is the mean of the old pixels under it, weighted by how much of each it covers and by
// their alpha; a side never grows.
TEST(AreaFilter, EachPixelIsTheCoveredMeanOfThoseUnderIt) {
    struct Case {
        const char* what;
        Image in;
        int w, h;
        int outW, outH;
        std::vector<Px> out;
    };
    const Px clearRed{255, 0, 0, 0};
    const Case cases[] = {
        {"halves: each new pixel the mean of four", picture(2, 2, {kRed, kBlue, kBlue, kRed}), 1, 1, 1, 1,
         {{128, 0, 128, 255}}},
        {"a third across: the middle pixel split between both", picture(3, 1, {kRed, kGrey, kBlue}), 2, 1, 2, 1,
         {{203, 33, 33, 255}, {33, 33, 203, 255}}},
        {"see-through pixels give alpha but no colour", picture(2, 1, {clearRed, kBlue}), 1, 1, 1, 1, {{0, 0, 255, 128}}},
        {"all see-through stays see-through", picture(2, 2, {kClear, clearRed, kClear, kClear}), 1, 1, 1, 1, {kClear}},
        {"only the shrinking side changes", picture(2, 2, {kRed, kBlue, kBlue, kRed}), 4, 1, 2, 1,
         {{128, 0, 128, 255}, {128, 0, 128, 255}}},
        {"the same size is a copy", picture(2, 1, {kRed, kBlue}), 2, 1, 2, 1, {kRed, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image out = engine::shrinkImage(c.in, c.w, c.h);
        EXPECT_EQ(out.width, c.outW);
        EXPECT_EQ(out.height, c.outH);
        EXPECT_EQ(pixelsOf(out), c.out);
    }
}

// A photo-sized opaque picture shrunk by an odd factor stays exactly opaque (drawn without blending),
// and a solid one keeps its colour to the last pixel.
TEST(AreaFilter, OddFactorsKeepSolidPicturesExact) {
    Image img{960, 1280, {}};
    for (int i = 0; i < 960 * 1280; ++i) img.rgba.insert(img.rgba.end(), {kGrey.r, kGrey.g, kGrey.b, kGrey.a});
    const engine::ShownPicture shown = engine::prepareShown(img, {0.22f, 0.29f});
    EXPECT_EQ(shown.width, 960);
    EXPECT_EQ(shown.height, 1280);
    EXPECT_EQ(shown.pixels.width, 211);
    EXPECT_EQ(shown.pixels.height, 371);
    EXPECT_TRUE(shown.pixels.opaque);
    const Image back = engine::toImage(shown.pixels);
    EXPECT_EQ(pixelsOf(back), std::vector<Px>(std::size_t(211) * 371, kGrey));
}

// The size a picture is shown at: rounded, at least a pixel, never more than the picture.
TEST(AreaFilter, ShownPixelSizes) {
    struct Case {
        int size;
        float scale;
        int pixels;
    };
    for (const Case& c : {Case{960, 0.29f, 278}, Case{1280, 0.29f, 371}, Case{960, 0.22f, 211}, Case{10, 0.01f, 1},
                          Case{960, 1.0f, 960}, Case{960, 2.5f, 960}, Case{0, 0.5f, 0}}) {
        EXPECT_EQ(engine::shownPixels(c.size, c.scale), c.pixels) << c.size << " at " << c.scale;
    }
}
