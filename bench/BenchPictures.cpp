/*
 * Paints synthetic RGBA pictures pixel by pixel in memory, with put as the one place that writes a
 * pixel. The frame picture layers random ellipses over a gradient; the sprite picture is a single
 * ellipse.
 */
#include "BenchPictures.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"

namespace bench {
namespace {

// Points outside the picture are dropped, so shapes may hang over its edges. In a picture 96 wide,
// pixel (2, 1) starts at byte (96 + 2) * 4 = 392.
void put(engine::Image& img, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = &img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

}  // namespace

engine::Image frameLikePicture(int w, int h, uint64_t seed) {
    engine::Image img{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    // Background: a vertical sky-to-floor gradient.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(img, x, y, uint8_t(120 + 80 * y / h), uint8_t(180 - 40 * y / h), uint8_t(230 - 60 * y / h));
    // One generator feeds props and labels in turn, so an extra draw anywhere changes everything
    // painted after it.
    engine::Random rnd(seed);
    // Props: filled ellipses with a dark rim, and a small noisy "label" inside each.
    for (int i = 0; i < 40; ++i) {
        const int cx = rnd.range(0, w), cy = rnd.range(0, h), rx = rnd.range(30, 140), ry = rnd.range(30, 140);
        const uint8_t r = uint8_t(rnd.range(0, 255)), g = uint8_t(rnd.range(0, 255)), b = uint8_t(rnd.range(0, 255));
        for (int y = cy - ry; y <= cy + ry; ++y) {
            for (int x = cx - rx; x <= cx + rx; ++x) {
                // Distance scaled to the ellipse: 0 at the centre, 1 on the edge. Halfway out, red
                // is multiplied by 0.95; at the centre by 1.1, hence the cap at 255.
                const double d = std::hypot(double(x - cx) / rx, double(y - cy) / ry);
                if (d > 1) continue;
                if (d > 0.93) put(img, x, y, r / 3, g / 3, b / 3);
                else put(img, x, y, uint8_t(std::min(255.0, r * (1.1 - 0.3 * d))), g, b);
            }
        }
        for (int y = cy - 6; y < cy + 6; ++y)
            for (int x = cx - rx / 2; x < cx + rx / 2; ++x)
                if (rnd.next() % 3 == 0) put(img, x, y, 20, 20, 20);
    }
    return img;
}

engine::Image spriteLikePicture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // The bytes start at zero, so pixels the loop skips stay transparent.
    engine::Image img{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Adding 0.5 measures from pixel centres, which keeps the shape symmetrical.
            const double d = std::hypot((x + 0.5) / w * 2 - 1, (y + 0.5) / h * 2 - 1);
            if (d > 1) continue;
            if (d > 0.85) put(img, x, y, r / 3, g / 3, b / 3);
            else put(img, x, y, r, g, b);
        }
    }
    return img;
}

}  // namespace bench
