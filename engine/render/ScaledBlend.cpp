#include "engine/render/ScaledBlend.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// x / 255, truncated, in each 16-bit lane, for x up to 65535: x * 0x8081 >> 23.
inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7);
}

// Four blended pixels at once (two in each half, a channel a 16-bit lane), the same sums as prepare()
// and mix(). They need no cases: a see-through pixel's sums give the target's pixel back and an opaque
// one's give its own colour with full alpha, so one formula covers every alpha. `mods` holds the tint
// in the colour lanes and the opacity in the alpha lane of each pixel.
template <bool kTinted, bool kFaded, bool kToAlpha>
__m128i blendFour(__m128i source, __m128i target, __m128i mods) {
    const __m128i zero = _mm_setzero_si128();
    // Alpha's lane of each pixel set to 255, the colour lanes to 0.
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i v255 = _mm_set1_epi16(255);
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
        __m128i s = h ? _mm_unpackhi_epi8(source, zero) : _mm_unpacklo_epi8(source, zero);
        const __m128i d = h ? _mm_unpackhi_epi8(target, zero) : _mm_unpacklo_epi8(target, zero);
        // Tint and fade (c * mod / 255; 255 leaves a lane as it is).
        if constexpr (kTinted || kFaded) s = div255(_mm_mullo_epi16(s, mods));
        // Each pixel's alpha in all four of its lanes.
        __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        // The colour multiplied by its alpha; the alpha lane by 255, which keeps it.
        const __m128i by = _mm_or_si128(_mm_andnot_si128(alphaLane, a), alphaLane);
        const __m128i own = div255(_mm_mullo_epi16(s, by));
        const __m128i kept = div255(_mm_mullo_epi16(_mm_sub_epi16(v255, a), d));
        halves[h] = _mm_add_epi16(own, kept);  // at most alpha + (255 - alpha)
    }
    const __m128i out = _mm_packus_epi16(halves[0], halves[1]);
    return kToAlpha ? out : _mm_and_si128(out, _mm_set1_epi32(0x00FFFFFF));
}
#endif

template <CopyBlend kBlend, bool kTinted, bool kFaded, bool kToAlpha>
void row(const uint32_t* from, uint32_t* to, int n, uint32_t incX, CopyMods m) {
    constexpr bool kPlain = !kTinted && !kFaded;
    constexpr uint32_t kKept = kToAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;  // SDL writes the top byte of XRGB as 0
    uint32_t posX = incX / 2;
    int x = 0;
#if defined(__SSE2__)
    // Blends four pixels a step: runs that are all see-through or (without tint and fade) all opaque
    // are kept or copied, anything else is mixed four at once. The last n % 4 go one by one below.
    if constexpr (kBlend == CopyBlend::Blend) {
        const __m128i alphas = _mm_set1_epi32(int(0xFF000000u));
        const __m128i keptMask = _mm_set1_epi32(int(kKept));
        const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
        for (; x + 4 <= n; x += 4, posX += 4 * incX) {
            const __m128i source = _mm_set_epi32(int(from[(posX + 3 * incX) >> 16]), int(from[(posX + 2 * incX) >> 16]),
                                                 int(from[(posX + incX) >> 16]), int(from[posX >> 16]));
            const __m128i alpha = _mm_and_si128(source, alphas);
            auto* four = reinterpret_cast<__m128i*>(to + x);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) {
                if constexpr (!kToAlpha) _mm_storeu_si128(four, _mm_and_si128(_mm_loadu_si128(four), keptMask));
                continue;
            }
            if constexpr (kPlain) {
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphas)) == 0xFFFF) {
                    _mm_storeu_si128(four, _mm_and_si128(source, keptMask));
                    continue;
                }
            }
            _mm_storeu_si128(four, blendFour<kTinted, kFaded, kToAlpha>(source, _mm_loadu_si128(four), mod));
        }
    }
#endif
    for (; x < n; ++x, posX += incX) {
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
