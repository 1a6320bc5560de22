/*
 * Draws scene nodes offscreen and hands the result over as pixels or as a picture file. Control
 * runs through begin, visit and end in that order: begin points the renderer at the canvas, visit
 * draws into it, and end reads the pixels back and restores the target and viewport that begin
 * saved. Targets and pixel buffers come from the renderer's canvas stock. The pixels stay in the
 * renderer's draw format until someone asks to see them, and inDrawFormat_ tells which byte order
 * they are in.
 */
#include "engine/render/Canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

Image blankImage(int w, int h) {
    // Zeroed bytes are transparent black. A negative side gives an empty buffer, though the image
    // keeps that side as its width or height.
    return Image{w, h, std::vector<uint8_t>(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4)};
}

}  // namespace

Canvas::Canvas(Engine& eng, int width, int height) : eng_(eng), w_(width), h_(height) {
    Renderer* r = eng_.renderer;
    if (r && w_ > 0 && h_ > 0) {
        onOutput_ = r->canvasStock().drawsOnOutput(w_, h_);
        if (!onOutput_) target_ = r->canvasStock().takeTarget(w_, h_);
        renderer_ = r;
    }
    if (!drawable()) {
        log("Canvas %dx%d: no render target (%s); it stays blank", w_, h_, r ? SDL_GetError() : "no renderer");
    }
}

Canvas::~Canvas() {
    if (!target_) return;
    // Kept for the next canvas, unless the renderer it was made on is no longer the engine's.
    if (renderer_ == eng_.renderer) renderer_->canvasStock().giveBack(target_);
    else SDL_DestroyTexture(target_);
}

void Canvas::prepare(Engine& eng, int w, int h, int count) {
    if (Renderer* r = eng.renderer) r->canvasStock().prepare(w, h, count);
}

void Canvas::prepareSoon(Engine& eng, int w, int h, int count) {
    if (Renderer* r = eng.renderer) r->canvasStock().askFor(w, h, count);
}

void Canvas::begin() {
    Renderer* r = eng_.renderer;
    if (!drawable() || r != renderer_) return;
    r->settleClear();  // the screen's, before the target changes (or the canvas clears the screen itself)
    previous_ = SDL_GetRenderTarget(r->sdl());
    savedPixelW_ = r->pixelWidth();
    savedPixelH_ = r->pixelHeight();
    // When the canvas draws on the output, target_ is null, which SDL takes as the default target.
    SDL_SetRenderTarget(r->sdl(), target_);
    r->setViewport(r->design(), w_, h_);
    SDL_SetRenderDrawColor(r->sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r->sdl());
}

void Canvas::visit(Node& node) {
    Renderer* r = eng_.renderer;
    if (!drawable() || r != renderer_) return;
    const Affine parent = node.parent() ? node.parent()->nodeToWorldTransform() : Affine::identity();
    node.visit(*r, parent, 255);
}

void Canvas::end() {
    Renderer* r = eng_.renderer;
    if (!drawable() || r != renderer_) {
        pixels_ = blankImage(w_, h_);
        inDrawFormat_ = false;
        return;
    }
    pixels_ = r->canvasStock().takeBuffer(w_, h_);
    // Read before the target is switched back, while the canvas is still the current one.
    inDrawFormat_ = r->readPixelsInto(pixels_, true);
    if (!inDrawFormat_) pixels_ = blankImage(w_, h_);
    SDL_SetRenderTarget(r->sdl(), previous_);
    r->setViewport(r->design(), savedPixelW_, savedPixelH_);
    previous_ = nullptr;
}

bool Canvas::savePNG(const std::string& absolutePath) {
    if (pixels_.width <= 0) {
        log("Canvas: nothing drawn, not saving '%s'", absolutePath.c_str());
        return false;
    }
    eng_.photoWriter.write(absolutePath, std::move(pixels_), inDrawFormat_);
    eng_.textures.evict(absolutePath);  // a picture of it read before is the old one
    // A moved-from image may keep its old width, which the check above would accept.
    pixels_ = Image{};
    inDrawFormat_ = false;
    return true;
}

const Image& Canvas::pixels() const {
    // Converts in place once; a second pass would swap red and blue back.
    if (inDrawFormat_) toRgba(pixels_);
    inDrawFormat_ = false;
    return pixels_;
}

void Canvas::toRgba(Image& img) {
    static_assert(kDrawFormat == SDL_PIXELFORMAT_ARGB8888, "the words below are 0xAARRGGBB");
    uint8_t* p = img.rgba.data();
    for (std::size_t i = 0, n = img.rgba.size() / 4; i < n; ++i, p += 4) {
        uint32_t word;
        // Reading a whole word keeps the shifts independent of byte order: 0x80FF4020 becomes the
        // bytes FF 40 20 80.
        std::memcpy(&word, p, 4);
        p[0] = uint8_t(word >> 16);
        p[1] = uint8_t(word >> 8);
        p[2] = uint8_t(word);
        p[3] = uint8_t(word >> 24);
    }
}

}  // namespace engine
