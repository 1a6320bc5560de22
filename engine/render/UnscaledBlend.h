#pragma once
// An unscaled copy of a picture onto a target, to the byte as SDL's software blitter draws it on the
// desktop (x86, where SDL blends with MMX): without blending every byte is copied; blended, a
// see-through source pixel leaves the target's pixel, an opaque one replaces it, and the others are
// mixed byte by byte as s * a / 256 + d * (255 - a) / 256, each term truncated (the alpha byte's source
// term is 255 * a / 256). Where SDL has no such blitter (WebAssembly) its plain C one rounds otherwise
// and takes most of a frame; this draws there what the desktop draws, several pixels at a time.
#include "engine/render/ScaledBlend.h"

namespace engine {

// How many pixels a step takes: four needs vector instructions (SSE2, WebAssembly SIMD) to be quick.
enum class BlendLanes { One, Four };
#if defined(__SSE2__) || defined(__wasm_simd128__)
inline constexpr BlendLanes kBestBlendLanes = BlendLanes::Four;
#else
inline constexpr BlendLanes kBestBlendLanes = BlendLanes::One;
#endif

// Draws `from` over `to`, which has the same size; both ARGB. CopyBlend::None or CopyBlend::Blend (Add is
// not drawn), without tint or fade.
void blendUnscaled(const PixelRect& from, const PixelRect& to, CopyBlend blend, BlendLanes lanes = kBestBlendLanes);

}  // namespace engine
