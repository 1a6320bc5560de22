#include "engine/render/OverhangCopy.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {
namespace {

// SDL's nearest-pixel stretch of `from` source pixels over `to` target pixels: the source pixel of each
// target pixel, for target pixels first .. first + count - 1 (counted from the copy's own edge).
std::vector<int> nearestSteps(int from, int to, int first, int count) {
    const uint32_t inc = uint32_t((from << 16) / to);
    std::vector<int> steps(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) steps[std::size_t(i)] = int((inc / 2 + uint32_t(first + i) * inc) >> 16);
    return steps;
}

}  // namespace

OverhangCopy::OverhangCopy(SDL_Renderer* sdl) : sdl_(sdl), software_(isSoftwareRenderer(sdl)) {}

OverhangCopy::~OverhangCopy() { clear(); }

bool OverhangCopy::draw(SDL_Texture* tex, const SDL_Rect& wanted, const SDL_FRect& dst, Color3 tint, int opacity) {
    if (!software_) return false;
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(sdl_, &scaleX, &scaleY);
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    if (scaleX != 1.0f || scaleY != 1.0f || SDL_QueryTexture(tex, &format, &access, &texW, &texH) != 0 ||
        access != SDL_TEXTUREACCESS_STREAMING || format != kDrawFormat || SDL_GetTextureScaleMode(tex, &mode) != 0 ||
        mode != SDL_ScaleModeNearest)
        return false;

    // What SDL_RenderCopyF keeps: the source cut to the texture, a copy that touches the viewport.
    const SDL_Rect whole{0, 0, texW, texH};
    SDL_Rect src;
    if (!SDL_IntersectRect(&wanted, &whole, &src)) return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(sdl_, &viewport);
    const SDL_FRect viewportArea{0, 0, float(viewport.w), float(viewport.h)};
    if (!SDL_HasIntersectionF(&dst, &viewportArea)) return false;

    // As the software renderer runs it: whole target pixels, moved by the viewport. Only a scaled copy
    // reaching past the target goes through the full-size stretch.
    const SDL_Rect copy{int(dst.x) + viewport.x, int(dst.y) + viewport.y, int(dst.w), int(dst.h)};
    int targetW = 0, targetH = 0;
    if (!renderTargetSize(sdl_, targetW, targetH) || copy.w <= 0 || copy.h <= 0) return false;
    if (src.w == copy.w && src.h == copy.h) return false;
    if (copy.x >= 0 && copy.y >= 0 && copy.x + copy.w <= targetW && copy.y + copy.h <= targetH) return false;
    // A small copy's temporary surface is cheap; a scratch for it would stay for nothing.
    if (std::int64_t(copy.w) * copy.h < kLargeCopyPixels) return false;

    // The part of the copy the blit onto the target keeps: inside the viewport, the target and the clip.
    const SDL_Rect surfaceArea{0, 0, targetW, targetH};
    SDL_Rect clip;
    if (!SDL_IntersectRect(&viewport, &surfaceArea, &clip)) return true;
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_Rect c;
        SDL_RenderGetClipRect(sdl_, &c);
        c.x += viewport.x;
        c.y += viewport.y;
        SDL_Rect inViewport;
        if (!SDL_IntersectRect(&viewport, &c, &inViewport) || !SDL_IntersectRect(&inViewport, &surfaceArea, &clip))
            return true;
    }
    SDL_Rect shown;
    if (!SDL_IntersectRect(&copy, &clip, &shown)) return true;  // SDL's blit of it keeps nothing either

    SDL_Texture* out = scratch(shown.w, shown.h);
    void* srcPixels = nullptr;
    void* outPixels = nullptr;
    int srcPitch = 0, outPitch = 0;
    const SDL_Rect outArea{0, 0, shown.w, shown.h};
    if (!out || SDL_LockTexture(tex, nullptr, &srcPixels, &srcPitch) != 0) return false;
    if (SDL_LockTexture(out, &outArea, &outPixels, &outPitch) != 0) {
        SDL_UnlockTexture(tex);
        return false;
    }
    const std::vector<int> cols = nearestSteps(src.w, copy.w, shown.x - copy.x, shown.w);
    const std::vector<int> rows = nearestSteps(src.h, copy.h, shown.y - copy.y, shown.h);
    for (int y = 0; y < shown.h; ++y) {
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(outPixels) + std::size_t(y) * std::size_t(outPitch));
        // A copy scaled up repeats source rows: the row above again.
        if (y > 0 && rows[std::size_t(y)] == rows[std::size_t(y - 1)]) {
            std::memcpy(to, reinterpret_cast<uint8_t*>(to) - outPitch, std::size_t(shown.w) * 4);
            continue;
        }
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(srcPixels) +
                                                             std::size_t(src.y + rows[std::size_t(y)]) * std::size_t(srcPitch)) +
                           src.x;
        for (int x = 0; x < shown.w; ++x) to[x] = from[cols[std::size_t(x)]];
    }
    SDL_UnlockTexture(out);
    SDL_UnlockTexture(tex);

    // The stretched part blitted unscaled, with the picture's blend, tint and opacity.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &blend);
    SDL_SetTextureBlendMode(out, blend);
    SDL_SetTextureColorMod(out, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(out, Uint8(std::clamp(opacity, 0, 255)));
    const SDL_Rect onTarget{shown.x - viewport.x, shown.y - viewport.y, shown.w, shown.h};
    SDL_RenderCopy(sdl_, out, &outArea, &onTarget);
    switches_ = 0;
    return true;
}

SDL_Texture* OverhangCopy::scratch(int w, int h) {
    if (scratch_ && scratchW_ >= w && scratchH_ >= h) return scratch_;
    // Grown to hold what it held before as well, so a zoom whose copies grow frame by frame makes it
    // once or twice, not every frame.
    w = std::max(w, scratchW_);
    h = std::max(h, scratchH_);
    clear();
    scratch_ = SDL_CreateTexture(sdl_, kDrawFormat, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (scratch_) {
        scratchW_ = w;
        scratchH_ = h;
    }
    return scratch_;
}

void OverhangCopy::prepare(int w, int h) {
    if (w <= 0 || h <= 0 || !software_) return;
    askedW_ = w;
    askedH_ = h;
    switches_ = 0;
}

bool OverhangCopy::makeAskedFor() {
    if (!askedFor()) return false;
    scratch(askedW_, askedH_);
    askedW_ = askedH_ = 0;
    return true;
}

void OverhangCopy::sceneSwitched() {
    if (scratch_ && ++switches_ >= 2) clear();
}

void OverhangCopy::clear() {
    if (scratch_) SDL_DestroyTexture(scratch_);
    scratch_ = nullptr;
    scratchW_ = scratchH_ = 0;
    switches_ = 0;
}

}  // namespace engine
