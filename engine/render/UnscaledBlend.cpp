#include "engine/render/UnscaledBlend.h"

#include <cstddef>
#include <cstring>

namespace engine {
namespace {

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kRedBlue = 0x00FF00FFu;

// The mix of a half-see-through source pixel s (alpha a, 0 < a < 255) with target pixel d, as SDL's MMX
// blitter works it out: red and blue side by side in one word, then green with the alpha byte. The
// same arithmetic serves one pixel (uint32_t) and four (a vector of them).
template <typename Word>
Word mix(Word s, Word d) {
    const Word a = s >> 24, keep = 255 - a;
    const Word rb = ((((s & kRedBlue) * a) >> 8) & kRedBlue) + ((((d & kRedBlue) * keep) >> 8) & kRedBlue);
    const Word ga = (((((s >> 8) & 0xFF) * a) >> 8) | (((a << 8) - a) >> 8) << 16) +
                    (((((d >> 8) & kRedBlue) * keep) >> 8) & kRedBlue);
    return rb | (ga << 8);
}

void blendRow(const uint32_t* from, uint32_t* to, int n) {
    int x = 0;
    // Two pixels at a time while both are see-through or both opaque, as most of a picture is.
    for (; x + 2 <= n; x += 2) {
        uint64_t two;
        std::memcpy(&two, from + x, 8);
        const uint64_t alpha = two & 0xFF000000FF000000ull;
        if (alpha == 0) continue;
        if (alpha == 0xFF000000FF000000ull) {
            std::memcpy(to + x, &two, 8);
            continue;
        }
        for (int i = x; i < x + 2; ++i) {
            const uint32_t a = from[i] & kAlpha;
            if (a == kAlpha) to[i] = from[i];
            else if (a) to[i] = mix(from[i], to[i]);
        }
    }
    if (x < n) {
        const uint32_t a = from[x] & kAlpha;
        if (a == kAlpha) to[x] = from[x];
        else if (a) to[x] = mix(from[x], to[x]);
    }
}

// Four pixels in one vector: SSE2 on the desktop, WebAssembly SIMD in a page built with it (elsewhere
// the compiler spells it out pixel by pixel).
typedef uint32_t Four __attribute__((vector_size(16)));

Four load(const uint32_t* p) {
    Four v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(uint32_t* p, Four v) { std::memcpy(p, &v, sizeof v); }

// Whether every lane is zero / all ones.
bool none(Four v) {
    uint64_t half[2];
    std::memcpy(half, &v, sizeof half);
    return (half[0] | half[1]) == 0;
}

bool all(Four v) {
    uint64_t half[2];
    std::memcpy(half, &v, sizeof half);
    return (half[0] & half[1]) == ~uint64_t(0);
}

void blendRowFour(const uint32_t* from, uint32_t* to, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const Four s = load(from + x);
        const Four alpha = s & kAlpha;
        if (none(alpha)) continue;
        const Four opaque = Four(alpha == kAlpha);
        if (all(opaque)) {
            store(to + x, s);
            continue;
        }
        const Four d = load(to + x);
        const Four seeThrough = Four(alpha == 0);
        const Four mixed = mix(s, d);
        store(to + x, (s & opaque) | (d & seeThrough) | (mixed & ~(opaque | seeThrough)));
    }
    if (x < n) blendRow(from + x, to + x, n - x);
}

// A copy of a row without a call per row: emscripten's memcpy hands anything of 512 bytes or more to
// JavaScript, one call across for every row of a picture.
void copyRow(const uint32_t* from, uint32_t* to, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) store(to + x, load(from + x));
    for (; x < n; ++x) to[x] = from[x];
}

}  // namespace

void blendUnscaled(const PixelRect& from, const PixelRect& to, CopyBlend blend, BlendLanes lanes) {
    for (int y = 0; y < to.h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(from.pixels + std::ptrdiff_t(y) * from.pitch);
        auto* dst = reinterpret_cast<uint32_t*>(to.pixels + std::ptrdiff_t(y) * to.pitch);
        if (blend == CopyBlend::None) copyRow(src, dst, to.w);
        else if (blend == CopyBlend::Add) return;
        else if (lanes == BlendLanes::Four) blendRowFour(src, dst, to.w);
        else blendRow(src, dst, to.w);
    }
}

}  // namespace engine
