#pragma once
// Drawing without a window: SDL's software renderer on a plain surface, and reading pixels back.
#include <SDL.h>

#include <memory>

#include "engine/render/Renderer.h"

namespace media_test {

inline constexpr engine::Size kDesign{960, 1280};

// A software renderer drawing into a plain surface: no window, no video driver.
class SoftTarget {
public:
    SoftTarget(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGBA32)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)),
          sdl_(SDL_CreateSoftwareRenderer(surface_)),
          renderer_(std::make_unique<engine::Renderer>(sdl_)) {
        renderer_->setViewport(kDesign, w, h);
        renderer_->clear(engine::Color3{0, 0, 0});
    }
    ~SoftTarget() {
        renderer_.reset();  // before the SDL renderer it wraps
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    SoftTarget(const SoftTarget&) = delete;
    SoftTarget& operator=(const SoftTarget&) = delete;
    engine::Renderer& r() { return *renderer_; }
    SDL_Surface* surface() { return surface_; }
    bool ok() const { return sdl_ != nullptr; }

private:
    SDL_Surface* surface_;
    SDL_Renderer* sdl_;
    std::unique_ptr<engine::Renderer> renderer_;
};

// The pixel at a fraction of the image's width and height (from its top-left corner).
inline engine::Color3 at(const engine::Image& img, float fx, float fy) {
    const int x = int(fx * float(img.width)), y = int(fy * float(img.height));
    const uint8_t* p = &img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace media_test
