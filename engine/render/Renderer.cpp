#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/render/ScaledBlend.h"
#include "engine/render/UnscaledBlend.h"

namespace engine {
namespace {

// Quad corners in node space, in the order the two triangles below use them.
constexpr int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
// The same quad as four triangles around a fifth vertex at its centre, which SDL's software renderer
// draws as triangles (two that make a rectangle it would copy as one picture).
constexpr int kFanIndices[12] = {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4};

SDL_Color vertexColor(Color3 c, int opacity) {
    return SDL_Color{c.r, c.g, c.b, Uint8(std::clamp(opacity, 0, 255))};
}

// An upright quad (mirrored or not) larger than a w x h target, cut to the part inside it. SDL's
// software renderer copies an upright quad by stretching the whole of it into a temporary surface
// first, and a copy takes whole texels only; the cut quad is drawn as triangles instead (kFanIndices).
// Its picture coordinates run along x and y alone, so the cut keeps them linear. False when the quad
// is not upright or not larger than the target, or nothing of it lies inside.
bool cutToTarget(SDL_Vertex* v, float w, float h) {
    const SDL_Vertex bl = v[0], br = v[1], tl = v[2], tr = v[3];
    if (bl.position.x != tl.position.x || br.position.x != tr.position.x || tl.position.y != tr.position.y ||
        bl.position.y != br.position.y)
        return false;
    const float x0 = tl.position.x, x1 = br.position.x, y0 = tl.position.y, y1 = br.position.y;
    if (!(x0 < x1) || !(y0 < y1) || double(x1 - x0) * double(y1 - y0) <= double(w) * h) return false;
    const float cx0 = std::max(x0, 0.0f), cx1 = std::min(x1, w), cy0 = std::max(y0, 0.0f), cy1 = std::min(y1, h);
    if (!(cx0 < cx1) || !(cy0 < cy1)) return false;
    auto corner = [&](float x, float y) {
        const float s = (x - x0) / (x1 - x0), t = (y - y0) / (y1 - y0);
        return SDL_Vertex{SDL_FPoint{x, y}, tl.color,
                          SDL_FPoint{tl.tex_coord.x + s * (tr.tex_coord.x - tl.tex_coord.x),
                                     tl.tex_coord.y + t * (bl.tex_coord.y - tl.tex_coord.y)}};
    };
    v[0] = corner(cx0, cy1);
    v[1] = corner(cx1, cy1);
    v[2] = corner(cx0, cy0);
    v[3] = corner(cx1, cy0);
    v[4] = corner((cx0 + cx1) / 2, (cy0 + cy1) / 2);
    return true;
}

// A clip stack whose innermost rectangle is empty lets nothing through.
bool clippedAway(const std::vector<Rect>& clips) {
    return !clips.empty() && (clips.back().w <= 0 || clips.back().h <= 0);
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl), software_(isSoftwareRenderer(sdl)), ownClear_(!SDL_HasSSE()), ownUnscaled_(!SDL_HasSSE()) {}

Renderer::~Renderer() { Texture::dropGpuCopiesOn(sdl_); }

void Renderer::sceneSwitched() {
    stock_.sceneSwitched();
    overhang_.sceneSwitched();
    turned_.clear();
}

void Renderer::setViewport(Size design, int pw, int ph) {
    design_ = design;
    pw_ = std::max(pw, 1);
    ph_ = std::max(ph, 1);
    SDL_RenderSetViewport(sdl_, nullptr);
    applyClip();
}

void Renderer::setViewportRect(Size design, int x, int y, int pw, int ph) {
    design_ = design;
    pw_ = std::max(pw, 1);
    ph_ = std::max(ph, 1);
    const SDL_Rect r{x, y, pw_, ph_};
    SDL_RenderSetViewport(sdl_, &r);
    applyClip();
}

Vec2 Renderer::toPixels(Vec2 w) const {
    return {w.x * float(pw_) / design_.w, (design_.h - w.y) * float(ph_) / design_.h};
}

void Renderer::clear(Color3 c) {
    // The screen's clear waits for the first drawing: a picture covering the whole screen without
    // blending (a level's backdrop on a large screen) makes it needless.
    if (((software_ && straightCopies_ && screen_) || skipCoveredClear_) && !SDL_GetRenderTarget(sdl_)) {
        pendingClear_ = c;
        return;
    }
    fill(c);
}

void Renderer::settleClear() const {
    if (!pendingClear_) return;
    const Color3 c = *pendingClear_;
    pendingClear_.reset();
    fill(c);
}

void Renderer::fill(Color3 c) const {
    SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, 255);
    // Filled here when drawing into the screen where SDL's fill is a plain loop (no SSE: WebAssembly, where
    // it was about a third of the page's frame); with SSE, SDL's streaming stores are quicker on a large
    // screen. The same pixels: all of the target, whatever the viewport and clip, in the colour SDL maps.
    if (software_ && straightCopies_ && ownClear_ && screen_ && !SDL_GetRenderTarget(sdl_) && !SDL_MUSTLOCK(screen_) &&
        screen_->format->BytesPerPixel == 4) {
        int w = 0, h = 0;
        if (renderTargetSize(sdl_, w, h) && w == screen_->w && h == screen_->h) {
            SDL_RenderFlush(sdl_);
            const Uint32 pixel = SDL_MapRGBA(screen_->format, c.r, c.g, c.b, 255);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(screen_->pixels) + std::ptrdiff_t(y) * screen_->pitch);
                std::fill_n(row, w, pixel);
            }
            ++straightCount_;
            return;
        }
    }
    SDL_RenderClear(sdl_);
}

void Renderer::drawTexture(Texture& tex, Rect region, bool rotated, Size size, const Affine& world,
                           Color3 tint, int opacity, bool flipX, bool flipY, bool additive) {
    if (opacity <= 0 || size.w <= 0 || size.h <= 0 || clippedAway(clips_)) return;
    SDL_Texture* gpu = tex.gpu(sdl_);
    if (!gpu) return;
    const float tw = float(tex.width()), th = float(tex.height());
    // Corners: bottom-left, bottom-right, top-left, top-right of the node's rectangle. s runs left to
    // right and t top to bottom over the picture; a rotated atlas frame lies turned a quarter clockwise
    // in its sheet, so there s and t swap roles.
    const Vec2 corners[4] = {{0, 0}, {size.w, 0}, {0, size.h}, {size.w, size.h}};
    const float st[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    SDL_Vertex v[5];  // the fifth for a quad cut to the target (cutToTarget)
    for (int i = 0; i < 4; ++i) {
        const float s = flipX ? 1 - st[i][0] : st[i][0];
        const float t = flipY ? 1 - st[i][1] : st[i][1];
        const float px = rotated ? region.x + (1 - t) * region.h : region.x + s * region.w;
        const float py = rotated ? region.y + s * region.w : region.y + t * region.h;
        const Vec2 p = toPixels(world.apply(corners[i]));
        v[i] = SDL_Vertex{SDL_FPoint{p.x, p.y}, vertexColor(tint, opacity), SDL_FPoint{px / tw, py / th}};
    }
    // Only an upright copy may cover the screen and make a waiting clear needless (copyStraight).
    if (rotated || flipX || flipY) settleClear();
    const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
    const bool copy = tex.isOpaque() && white && opacity >= 255 && !additive;
    SDL_SetTextureBlendMode(gpu, additive ? SDL_BLENDMODE_ADD : copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // The copy takes its region in the texture's own pixels (fewer than the picture's when shrunk).
    const float sx = float(tex.pixelWidth()) / tw, sy = float(tex.pixelHeight()) / th;
    const Rect pixels{region.x * sx, region.y * sy, region.w * sx, region.h * sy};
    if (software_ && !rotated && copyTurned(gpu, pixels, v, tint, opacity, flipX, flipY)) return;
    if (software_ && !rotated && !flipX && !flipY && copyOverhang(gpu, v, tint, opacity)) return;
    if (copy && pendingClear_ && skipCoveredClear_ && coversOutput(v)) pendingClear_.reset();
    settleClear();
    if (software_ && overhangCopies_ && cutToTarget(v, float(pw_), float(ph_))) {
        SDL_RenderGeometry(sdl_, gpu, v, 5, kFanIndices, 12);
        return;
    }
    SDL_RenderGeometry(sdl_, gpu, v, 4, kQuadIndices, 6);
}

bool Renderer::coversOutput(const SDL_Vertex* v) const {
    if (!clips_.empty() || SDL_GetRenderTarget(sdl_)) return false;
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(sdl_, &scaleX, &scaleY);
    SDL_Rect view{};
    SDL_RenderGetViewport(sdl_, &view);
    int w = 0, h = 0;
    if (scaleX != 1 || scaleY != 1 || !renderTargetSize(sdl_, w, h) || view.x != 0 || view.y != 0 || view.w != w ||
        view.h != h)
        return false;
    const SDL_FPoint bl = v[0].position, br = v[1].position, tl = v[2].position, tr = v[3].position;
    if (bl.x != tl.x || br.x != tr.x || tl.y != tr.y || bl.y != br.y) return false;
    return tl.x <= 0 && tl.y <= 0 && br.x >= float(w) && br.y >= float(h);
}

bool Renderer::copyOverhang(SDL_Texture* gpu, const SDL_Vertex* v, Color3 tint, int opacity) {
    // The software renderer copies a quad as a rectangle when its corners line up exactly; it reads
    // the rectangles off the top-left and bottom-right corners as below.
    const SDL_Vertex &tl = v[2], &br = v[1];
    if (v[0].position.x != tl.position.x || v[3].position.x != br.position.x || v[3].position.y != tl.position.y ||
        v[0].position.y != br.position.y || !(tl.position.x < br.position.x) || !(tl.position.y < br.position.y))
        return false;
    int texW = 0, texH = 0;
    SDL_QueryTexture(gpu, nullptr, nullptr, &texW, &texH);
    SDL_Rect src;
    src.x = int(tl.tex_coord.x * texW);
    src.y = int(tl.tex_coord.y * texH);
    src.w = int(br.tex_coord.x * texW - src.x);
    src.h = int(br.tex_coord.y * texH - src.y);
    if (src.w <= 0 || src.h <= 0) return false;
    const SDL_FRect dst{tl.position.x, tl.position.y, br.position.x - tl.position.x, br.position.y - tl.position.y};
    // It leaves the quad's colour on the texture, which later draws of it start from.
    SDL_SetTextureAlphaMod(gpu, tl.color.a);
    SDL_SetTextureColorMod(gpu, tl.color.r, tl.color.g, tl.color.b);
    if (copyStraight(gpu, src, dst)) return true;
    settleClear();
    return overhangCopies_ && overhang_.draw(gpu, src, dst, tint, opacity);
}

bool Renderer::copyStraight(SDL_Texture* gpu, const SDL_Rect& src, const SDL_FRect& dst) {
    if (!software_ || !straightCopies_ || !screen_ || SDL_GetRenderTarget(sdl_)) return false;
    const Uint32 screenFormat = screen_->format->format;
    if (screenFormat != SDL_PIXELFORMAT_ARGB8888 && screenFormat != SDL_PIXELFORMAT_RGB888) return false;
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(sdl_, &scaleX, &scaleY);
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    SDL_BlendMode blendMode = SDL_BLENDMODE_INVALID;
    if (scaleX != 1.0f || scaleY != 1.0f || SDL_QueryTexture(gpu, &format, &access, &texW, &texH) != 0 ||
        access != SDL_TEXTUREACCESS_STREAMING || format != kDrawFormat || SDL_GetTextureScaleMode(gpu, &mode) != 0 ||
        mode != SDL_ScaleModeNearest || SDL_GetTextureBlendMode(gpu, &blendMode) != 0)
        return false;
    CopyMods mods;
    SDL_GetTextureColorMod(gpu, &mods.r, &mods.g, &mods.b);
    SDL_GetTextureAlphaMod(gpu, &mods.a);
    CopyBlend blend = CopyBlend::None;
    if (blendMode == SDL_BLENDMODE_BLEND) blend = CopyBlend::Blend;
    else if (blendMode == SDL_BLENDMODE_ADD) blend = CopyBlend::Add;
    else if (blendMode != SDL_BLENDMODE_NONE) return false;
    if (src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 || src.x + src.w > texW || src.y + src.h > texH) return false;

    // Whole pixels, moved by the viewport, as the software renderer runs the copy. SDL refuses to scale
    // anything larger than 65535 pixels a side, and its steps hold a source side below 32768 exactly; a
    // copy that large (or not a number) is left to it.
    constexpr float kLargest = 65535;
    if (!(std::fabs(dst.x) <= kLargest && std::fabs(dst.y) <= kLargest && dst.w <= kLargest && dst.h <= kLargest) ||
        src.w >= 32768 || src.h >= 32768)
        return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(sdl_, &viewport);
    SDL_Rect copy{int(dst.x) + viewport.x, int(dst.y) + viewport.y, int(dst.w), int(dst.h)};
    if (copy.w <= 0 || copy.h <= 0) return false;
    // What the copy may touch: the screen, the viewport and the clip.
    const SDL_Rect screenArea{0, 0, screen_->w, screen_->h};
    SDL_Rect clip;
    if (!SDL_IntersectRect(&viewport, &screenArea, &clip)) return false;
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_Rect c;
        SDL_RenderGetClipRect(sdl_, &c);
        c.x += viewport.x;
        c.y += viewport.y;
        if (!SDL_IntersectRect(&clip, &c, &clip)) return false;
    }
    int outW = 0, outH = 0;
    if (!renderTargetSize(sdl_, outW, outH) || outW != screen_->w || outH != screen_->h) return false;
    const bool inside = copy.x >= clip.x && copy.y >= clip.y && copy.x + copy.w <= clip.x + clip.w &&
                        copy.y + copy.h <= clip.y + clip.h;
    // A copy over all of the screen without blending leaves nothing of a waiting clear.
    // Whoever draws it, here or SDL.
    if (blend == CopyBlend::None && inside && copy.x == 0 && copy.y == 0 && copy.w == screen_->w && copy.h == screen_->h)
        pendingClear_.reset();
    SDL_Rect from = src;
    if (copy.w == src.w && copy.h == src.h) {
        // Unscaled: SDL's own blitter, unless it has no quick one for this (ownUnscaled_). SDL cuts such a
        // copy to the clip in whole pixels, as here; one larger than the viewport it draws as triangles
        // (cutToTarget), and one with tint or fade or into an XRGB screen through other blitters.
        const bool plain = !mods.tinted() && !mods.faded() && blend != CopyBlend::Add;
        if (!ownUnscaled_ || !plain || screenFormat != SDL_PIXELFORMAT_ARGB8888 ||
            double(dst.w) * double(dst.h) > double(pw_) * double(ph_))
            return false;
        const int cutLeft = std::max(clip.x - copy.x, 0), cutTop = std::max(clip.y - copy.y, 0);
        const int w = std::min(copy.x + copy.w, clip.x + clip.w) - copy.x - cutLeft;
        const int h = std::min(copy.y + copy.h, clip.y + clip.h) - copy.y - cutTop;
        if (w <= 0 || h <= 0) return false;
        copy = SDL_Rect{copy.x + cutLeft, copy.y + cutTop, w, h};
        from = SDL_Rect{src.x + cutLeft, src.y + cutTop, w, h};
    } else if (!inside) {
        return false;  // SDL's clipping of scaled copies rounds in its own way
    }
    settleClear();
    void* texPixels = nullptr;
    int texPitch = 0;
    SDL_RenderFlush(sdl_);  // what was drawn before lands first
    if (SDL_MUSTLOCK(screen_) || SDL_LockTexture(gpu, nullptr, &texPixels, &texPitch) != 0) return false;
    const PixelRect in{static_cast<uint8_t*>(texPixels) + std::ptrdiff_t(from.y) * texPitch + std::ptrdiff_t(from.x) * 4,
                       texPitch, from.w, from.h};
    const PixelRect out{static_cast<uint8_t*>(screen_->pixels) + std::ptrdiff_t(copy.y) * screen_->pitch +
                            std::ptrdiff_t(copy.x) * 4,
                        screen_->pitch, copy.w, copy.h};
    if (from.w == copy.w && from.h == copy.h) blendUnscaled(in, out, blend);
    else blendScaled(in, out, screenFormat == SDL_PIXELFORMAT_ARGB8888, blend, mods);
    SDL_UnlockTexture(gpu);
    ++straightCount_;
    return true;
}

bool Renderer::copyTurned(SDL_Texture* gpu, Rect region, const SDL_Vertex* v, Color3 tint, int opacity, bool flipX, bool flipY) {
    const SDL_FPoint tl = v[2].position, tr = v[3].position, bl = v[0].position, br = v[1].position;
    const float ex = tr.x - tl.x, ey = tr.y - tl.y, fx = bl.x - tl.x, fy = bl.y - tl.y;
    const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
    if (w < 1 || h < 1) return false;
    // Right angles, the picture not mirrored (top-left, top-right, bottom-left go clockwise on screen).
    if (std::fabs(ex * fx + ey * fy) > 1e-3f * w * h || ex * fy - ey * fx <= 0) return false;
    if (std::fabs(ey) < 1e-3f * w) return false;  // upright: SDL copies that as a rectangle already
    // SDL turns a copy through two temporary surfaces of its full size (and its turned bounds): one
    // larger than the target is drawn as triangles instead, which touch only the target's pixels.
    if (double(w) * h > double(pw_) * ph_) return false;
    const float cx = (tl.x + br.x) / 2, cy = (tl.y + br.y) / 2;
    const SDL_Rect src{int(region.x), int(region.y), int(region.w), int(region.h)};
    const SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
    // Degrees clockwise on screen, about the rectangle's centre.
    const double angle = std::atan2(double(ey), double(ex)) * 180.0 / M_PI;
    // A copy takes its tint and opacity from the texture, not from vertices; put back for the next draw.
    settleClear();
    SDL_SetTextureColorMod(gpu, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(gpu, Uint8(std::clamp(opacity, 0, 255)));
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // The same turned copy as in the frame before comes from the turned pixels kept.
    if (!straightCopies_ || !turned_.draw(gpu, src, dst, angle, SDL_RendererFlip(flip)))
        SDL_RenderCopyExF(sdl_, gpu, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
    SDL_SetTextureColorMod(gpu, 255, 255, 255);
    SDL_SetTextureAlphaMod(gpu, 255);
    return true;
}

void Renderer::drawRect(Size size, const Affine& world, Color3 color, int opacity) {
    if (opacity <= 0 || size.w <= 0 || size.h <= 0 || clippedAway(clips_)) return;
    settleClear();
    const Vec2 corners[4] = {{0, 0}, {size.w, 0}, {0, size.h}, {size.w, size.h}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = toPixels(world.apply(corners[i]));
        v[i] = SDL_Vertex{SDL_FPoint{p.x, p.y}, vertexColor(color, opacity), SDL_FPoint{0, 0}};
    }
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl_, nullptr, v, 4, kQuadIndices, 6);
}

void Renderer::pushClip(Rect world) {
    // Stored in target pixels; a nested clip is cut down to the one around it.
    const Vec2 a = toPixels({world.minX(), world.maxY()}), b = toPixels({world.maxX(), world.minY()});
    Rect px{std::floor(std::min(a.x, b.x)), std::floor(std::min(a.y, b.y)), 0, 0};
    px.w = std::ceil(std::max(a.x, b.x)) - px.x;
    px.h = std::ceil(std::max(a.y, b.y)) - px.y;
    if (!clips_.empty()) {
        const Rect& o = clips_.back();
        const float x0 = std::max(px.minX(), o.minX()), y0 = std::max(px.minY(), o.minY());
        const float x1 = std::min(px.maxX(), o.maxX()), y1 = std::min(px.maxY(), o.maxY());
        px = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(px);
    applyClip();
}

void Renderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    const Rect& c = clips_.back();
    const SDL_Rect r{int(c.x), int(c.y), int(c.w), int(c.h)};
    SDL_RenderSetClipRect(sdl_, &r);
}

Image Renderer::readPixels() const {
    int w = 0, h = 0;
    renderTargetSize(sdl_, w, h);
    Image img;
    if (w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    if (!readPixelsInto(img)) return Image{};
    return img;
}

bool Renderer::readPixelsInto(Image& into, bool inDrawFormat) const {
    settleClear();
    int w = 0, h = 0;
    renderTargetSize(sdl_, w, h);
    if (w <= 0 || h <= 0 || into.width != w || into.height != h || into.rgba.size() != std::size_t(w) * std::size_t(h) * 4)
        return false;
    const Uint32 format = inDrawFormat ? kDrawFormat : Uint32(SDL_PIXELFORMAT_RGBA32);
    return SDL_RenderReadPixels(sdl_, nullptr, format, into.rgba.data(), w * 4) == 0;
}

}  // namespace engine
