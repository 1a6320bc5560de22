#pragma once
// A scaled copy of a picture blended or tinted onto a target, to the byte as SDL's software blitter
// draws it (nearest pixel, its fixed-point steps, its arithmetic), but quicker: SDL's generic blitter
// does all its arithmetic for every pixel, including the see-through and the opaque ones most pictures
// are made of, and on a screen larger than the game's picture every copy is a scaled one. Here a
// see-through source pixel leaves the target's pixel as it is, an opaque one replaces it, only the
// pixels in between are mixed, and an unblended row that repeats the one above is copied.
#include <cstdint>

namespace engine {

// 32-bit pixels: the red byte above green above blue, and alpha on top where there is one.
struct PixelRect {
    uint8_t* pixels;  // the rectangle's top-left pixel
    int pitch;        // bytes from one row to the next
    int w, h;
};

enum class CopyBlend { None, Blend, Add };

struct CopyMods {
    uint8_t r = 255, g = 255, b = 255, a = 255;  // the tint and the opacity, as SDL's colour and alpha mod
    bool tinted() const { return (r & g & b) != 255; }
    bool faded() const { return a != 255; }
};

// Draws `from` (ARGB) stretched over all of `to`. toHasAlpha: `to` is ARGB (else XRGB: its top byte
// is written as zero, as SDL does). CopyBlend::None is a copy (tinted and faded ones too), the same
// pixels as SDL's own stretch. Sides as SDL scales them: `from` below 32768 pixels, `to` at most 65535.
void blendScaled(const PixelRect& from, const PixelRect& to, bool toHasAlpha, CopyBlend blend, CopyMods mods);

}  // namespace engine
