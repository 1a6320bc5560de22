#include "engine/render/AreaFilter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine {
namespace {

// One pixel's four channels, added and scaled as one (GCC and Clang vector types: a single SIMD
// register where the target has one).
typedef float Pixel __attribute__((vector_size(16)));
typedef uint8_t Bytes __attribute__((vector_size(4)));

// For each new pixel along one side: the first old pixel under it and how much of each of the next
// `taps` old pixels lies under it (summing to 1; zero past its edge).
struct Spans {
    int taps = 0;
    std::vector<int> first;
    std::vector<float> weights;  // taps per new pixel
};

Spans spansOf(int from, int to) {
    const double step = double(from) / double(to);
    Spans s;
    s.taps = int(step) + 2;
    s.first.resize(static_cast<std::size_t>(to));
    s.weights.assign(std::size_t(to) * std::size_t(s.taps), 0.0f);
    for (int o = 0; o < to; ++o) {
        const double start = o * step, end = std::min(double(from), (o + 1) * step);
        const int first = int(start);
        s.first[std::size_t(o)] = first;
        for (int k = 0; k < s.taps && first + k < from && first + k < end; ++k) {
            const int i = first + k;
            const double covered = std::min(end, i + 1.0) - std::max(start, double(i));
            s.weights[std::size_t(o) * std::size_t(s.taps) + std::size_t(k)] = float(covered / step);
        }
    }
    return s;
}

uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

Image shrinkImage(const Image& img, int w, int h) {
    w = std::clamp(w, 1, std::max(1, img.width));
    h = std::clamp(h, 1, std::max(1, img.height));
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4)
        return img;
    if (w == img.width && h == img.height) return img;

    // Across each row first, in alpha-weighted colours (r*a, g*a, b*a, a), then down the columns.
    const Spans across = spansOf(img.width, w), down = spansOf(img.height, h);
    const std::size_t taps = std::size_t(across.taps);
    std::vector<Pixel> row(std::size_t(img.width) + taps, Pixel{0, 0, 0, 0});  // padded: the last taps read zeros
    std::vector<Pixel> rows(std::size_t(w) * std::size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = &img.rgba[std::size_t(y) * std::size_t(img.width) * 4];
        for (std::size_t i = 0; i < std::size_t(img.width); ++i) {
            Bytes b;
            std::memcpy(&b, src + i * 4, sizeof b);
            Pixel px = __builtin_convertvector(b, Pixel);
            const float a = px[3];
            px[3] = 1.0f;
            row[i] = px * a;
        }
        Pixel* dst = &rows[std::size_t(y) * std::size_t(w)];
        for (std::size_t x = 0; x < std::size_t(w); ++x) {
            const Pixel* from = &row[std::size_t(across.first[x])];
            const float* weight = &across.weights[x * taps];
            Pixel sum{0, 0, 0, 0};
            for (std::size_t k = 0; k < taps; ++k) sum += from[k] * weight[k];
            dst[x] = sum;
        }
    }

    Image out{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    std::vector<Pixel> sum(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::fill(sum.begin(), sum.end(), Pixel{0, 0, 0, 0});
        for (int k = 0; k < down.taps; ++k) {
            const int from = down.first[std::size_t(y)] + k;
            const float weight = down.weights[std::size_t(y) * std::size_t(down.taps) + std::size_t(k)];
            if (from >= img.height || weight == 0.0f) continue;
            const Pixel* src = &rows[std::size_t(from) * std::size_t(w)];
            for (std::size_t x = 0; x < sum.size(); ++x) sum[x] += src[x] * weight;
        }
        uint8_t* dst = &out.rgba[std::size_t(y) * std::size_t(w) * 4];
        for (std::size_t x = 0; x < std::size_t(w); ++x) {
            const Pixel q = sum[x];
            uint8_t* p = dst + x * 4;
            if (q[3] <= 0.0f) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            const float perAlpha = 1.0f / q[3];
            p[0] = toByte(q[0] * perAlpha);
            p[1] = toByte(q[1] * perAlpha);
            p[2] = toByte(q[2] * perAlpha);
            p[3] = toByte(q[3]);
        }
    }
    return out;
}

}  // namespace engine
