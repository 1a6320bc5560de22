#include "engine/render/ScaledBlend.h"

#include <cstddef>
#include <cstring>

namespace engine {
namespace {

// What a source pixel does to the target's: nothing (see-through), covers it (opaque, or no blending),
// or is mixed with it.
enum class Effect { Keep, Cover, Mix };

struct Source {
    Effect effect;
    uint32_t a, r, g, b;  // tinted, faded and, for a mix, multiplied by its alpha
    uint32_t cover;       // the target's new pixel, for Effect::Cover
};

// A source pixel as SDL's blitter works it out, term for term (its divisions by 255 truncate).
template <CopyBlend kBlend, bool kTinted, bool kFaded, bool kToAlpha>
Source prepare(uint32_t pixel, CopyMods m) {
    Source s{Effect::Mix, pixel >> 24, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF, 0};
    if constexpr (kFaded) s.a = s.a * m.a / 255;
    // Nothing of a see-through pixel shows when blending: SDL's sums give the target's pixel back.
    if (kBlend != CopyBlend::None && s.a == 0) {
        s.effect = Effect::Keep;
        return s;
    }
    if constexpr (kTinted) {
        s.r = s.r * m.r / 255;
        s.g = s.g * m.g / 255;
        s.b = s.b * m.b / 255;
    }
    if (kBlend == CopyBlend::None || (kBlend == CopyBlend::Blend && s.a == 255)) {
        s.effect = Effect::Cover;
        s.cover = (kToAlpha ? (kBlend == CopyBlend::None ? s.a : 255u) << 24 : 0) | (s.r << 16) | (s.g << 8) | s.b;
        return s;
    }
    if (s.a < 255) {
        s.r = s.r * s.a / 255;
        s.g = s.g * s.a / 255;
        s.b = s.b * s.a / 255;
    }
    return s;
}

template <CopyBlend kBlend, bool kToAlpha>
uint32_t mix(const Source& s, uint32_t target) {
    uint32_t a = target >> 24, r = (target >> 16) & 0xFF, g = (target >> 8) & 0xFF, b = target & 0xFF;
    if constexpr (kBlend == CopyBlend::Blend) {
        const uint32_t keep = 255 - s.a;
        r = s.r + keep * r / 255;
        g = s.g + keep * g / 255;
        b = s.b + keep * b / 255;
        a = s.a + keep * a / 255;
    } else {
        r = s.r + r > 255 ? 255 : s.r + r;
        g = s.g + g > 255 ? 255 : s.g + g;
        b = s.b + b > 255 ? 255 : s.b + b;
    }
    return (kToAlpha ? a << 24 : 0) | (r << 16) | (g << 8) | b;
}

template <CopyBlend kBlend, bool kTinted, bool kFaded, bool kToAlpha>
void row(const uint32_t* from, uint32_t* to, int n, uint32_t incX, CopyMods m) {
    constexpr bool kPlain = !kTinted && !kFaded;
    constexpr uint32_t kKept = kToAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;  // SDL writes the top byte of XRGB as 0
    uint32_t posX = incX / 2;
    for (int x = 0; x < n; ++x, posX += incX) {
        const uint32_t pixel = from[posX >> 16];
        // The common cases without tint or fade, in a few instructions a pixel.
        if constexpr (kPlain && kBlend == CopyBlend::None) {
            to[x] = pixel & kKept;
            continue;
        }
        if constexpr (kPlain && kBlend == CopyBlend::Blend) {
            const uint32_t a = pixel >> 24;
            if (a == 255) {
                to[x] = pixel & kKept;
                continue;
            }
            if (a == 0) {
                to[x] &= kKept;
                continue;
            }
        }
        const Source s = prepare<kBlend, kTinted, kFaded, kToAlpha>(pixel, m);
        switch (s.effect) {
        case Effect::Keep: to[x] &= kKept; break;
        case Effect::Cover: to[x] = s.cover; break;
        case Effect::Mix: to[x] = mix<kBlend, kToAlpha>(s, to[x]); break;
        }
    }
}

// The same for a copy at exactly twice the size across (a screen of twice the picture's pixels): target
// pixels x and x + 1 of each pair show source pixel x / 2, so each source pixel is read and judged once.
template <CopyBlend kBlend, bool kToAlpha>
void rowTwice(const uint32_t* from, uint32_t* to, int n) {
    constexpr uint32_t kKept = kToAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const int pairs = n / 2;
    for (int i = 0; i < pairs; ++i) {
        const uint32_t pixel = from[i];
        uint32_t* two = to + 2 * i;
        if constexpr (kBlend == CopyBlend::Blend) {
            const uint32_t a = pixel >> 24;
            if (a == 0) {
                two[0] &= kKept;
                two[1] &= kKept;
                continue;
            }
            if (a != 255) {
                const Source s = prepare<kBlend, false, false, kToAlpha>(pixel, CopyMods{});
                two[0] = mix<kBlend, kToAlpha>(s, two[0]);
                two[1] = mix<kBlend, kToAlpha>(s, two[1]);
                continue;
            }
        }
        two[0] = two[1] = pixel & kKept;
    }
    if (n % 2) row<kBlend, false, false, kToAlpha>(from + pairs, to + n - 1, 1, 0, CopyMods{});
}

template <CopyBlend kBlend, bool kTinted, bool kFaded, bool kToAlpha>
void rows(const PixelRect& from, const PixelRect& to, CopyMods m) {
    // SDL's steps: 16.16 fixed point, starting half a step in.
    const uint32_t incX = (uint32_t(from.w) << 16) / uint32_t(to.w), incY = (uint32_t(from.h) << 16) / uint32_t(to.h);
    uint32_t posY = incY / 2;
    for (int y = 0; y < to.h; ++y, posY += incY) {
        auto* dst = reinterpret_cast<uint32_t*>(to.pixels + std::ptrdiff_t(y) * to.pitch);
        // Without blending a row depends on its source row only: the same one again is a copy.
        if (kBlend == CopyBlend::None && y > 0 && posY >> 16 == (posY - incY) >> 16) {
            std::memcpy(dst, to.pixels + std::ptrdiff_t(y - 1) * to.pitch, std::size_t(to.w) * 4);
            continue;
        }
        const auto* src = reinterpret_cast<const uint32_t*>(from.pixels + std::ptrdiff_t(posY >> 16) * from.pitch);
        if constexpr (!kTinted && !kFaded && kBlend != CopyBlend::Add) {
            if (incX == 0x8000) {
                rowTwice<kBlend, kToAlpha>(src, dst, to.w);
                continue;
            }
        }
        row<kBlend, kTinted, kFaded, kToAlpha>(src, dst, to.w, incX, m);
    }
}

template <CopyBlend kBlend, bool kTinted, bool kFaded>
void withTarget(const PixelRect& from, const PixelRect& to, bool toHasAlpha, CopyMods m) {
    if (toHasAlpha) rows<kBlend, kTinted, kFaded, true>(from, to, m);
    else rows<kBlend, kTinted, kFaded, false>(from, to, m);
}

template <CopyBlend kBlend>
void withBlend(const PixelRect& from, const PixelRect& to, bool toHasAlpha, CopyMods m) {
    const int mods = (m.tinted() ? 1 : 0) | (m.faded() ? 2 : 0);
    switch (mods) {
    case 0: withTarget<kBlend, false, false>(from, to, toHasAlpha, m); break;
    case 1: withTarget<kBlend, true, false>(from, to, toHasAlpha, m); break;
    case 2: withTarget<kBlend, false, true>(from, to, toHasAlpha, m); break;
    default: withTarget<kBlend, true, true>(from, to, toHasAlpha, m); break;
    }
}

}  // namespace

void blendScaled(const PixelRect& from, const PixelRect& to, bool toHasAlpha, CopyBlend blend, CopyMods mods) {
    if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return;
    switch (blend) {
    case CopyBlend::None: withBlend<CopyBlend::None>(from, to, toHasAlpha, mods); break;
    case CopyBlend::Blend: withBlend<CopyBlend::Blend>(from, to, toHasAlpha, mods); break;
    case CopyBlend::Add: withBlend<CopyBlend::Add>(from, to, toHasAlpha, mods); break;
    }
}

}  // namespace engine
