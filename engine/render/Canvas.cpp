#include "engine/render/Canvas.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

Renderer* activeRenderer() { return hasCurrent() ? current().renderer : nullptr; }

Image blankImage(int w, int h) {
    return Image{w, h, std::vector<uint8_t>(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4)};
}

}  // namespace

Canvas::Canvas(int width, int height) : w_(width), h_(height) {
    Renderer* r = activeRenderer();
    if (r && w_ > 0 && h_ > 0) {
        target_ = SDL_CreateTexture(r->sdl(), kDrawFormat, SDL_TEXTUREACCESS_TARGET, w_, h_);
    }
    if (!target_) {
        log("Canvas %dx%d: no render target (%s); it stays blank", w_, h_, r ? SDL_GetError() : "no renderer");
    }
}

Canvas::~Canvas() {
    if (target_) SDL_DestroyTexture(target_);
}

void Canvas::begin() {
    Renderer* r = activeRenderer();
    if (!target_ || !r) return;
    previous_ = SDL_GetRenderTarget(r->sdl());
    savedPixelW_ = r->pixelWidth();
    savedPixelH_ = r->pixelHeight();
    SDL_SetRenderTarget(r->sdl(), target_);
    r->setViewport(r->design(), w_, h_);
    SDL_SetRenderDrawColor(r->sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r->sdl());
}

void Canvas::visit(Node& node) {
    Renderer* r = activeRenderer();
    if (!target_ || !r) return;
    const Affine parent = node.parent() ? node.parent()->nodeToWorldTransform() : Affine::identity();
    node.visit(*r, parent, 255);
}

void Canvas::end() {
    Renderer* r = activeRenderer();
    if (!target_ || !r) {
        pixels_ = blankImage(w_, h_);
        return;
    }
    pixels_ = r->readPixels();
    if (pixels_.width != w_ || pixels_.height != h_) pixels_ = blankImage(w_, h_);
    SDL_SetRenderTarget(r->sdl(), previous_);
    r->setViewport(r->design(), savedPixelW_, savedPixelH_);
    previous_ = nullptr;
}

bool Canvas::savePNG(const std::string& absolutePath) const {
    if (pixels_.width <= 0) {
        log("Canvas: nothing drawn, not saving '%s'", absolutePath.c_str());
        return false;
    }
    if (!hasCurrent()) return writePNG(absolutePath, pixels_);
    current().pictureWriter.write(absolutePath, pixels_);
    return true;
}

}  // namespace engine
