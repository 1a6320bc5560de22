/*
 * Holds at most one render target and a few zeroed pixel buffers for canvases to draw on and read
 * back into. They are made at once by prepare(), or one piece per call by makeAskedFor() from a
 * stored wish. Taking a target or a buffer removes it from the stock, and only targets come back,
 * through giveBack(). Both kinds of request set a flag that sceneSwitched() reads to decide
 * whether the stock survives.
 */
#include "engine/render/CanvasStock.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace engine {
namespace {

Image zeroedImage(int w, int h) {
    // Negative sides count as zero, so the byte count cannot wrap to a huge size; 2 x 3 pixels
    // take 24 bytes.
    return Image{w, h, std::vector<uint8_t>(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4)};
}

}  // namespace

CanvasStock::~CanvasStock() { clear(); }

void CanvasStock::prepare(int w, int h, int buffers) {
    if (w <= 0 || h <= 0) return;
    askedSinceSwitch_ = true;
    if (!drawsOnOutput(w, h) && (!target_ || targetW_ != w || targetH_ != h)) giveBack(SDL_CreateTexture(sdl_, kDrawFormat, SDL_TEXTUREACCESS_TARGET, w, h));
    std::erase_if(buffers_, [&](const Image& b) { return b.width != w || b.height != h; });
    const int wanted = std::clamp(buffers, 0, kMaxBuffers);
    // Zeroing a buffer writes every page of it, so its memory is there before it is needed.
    while (int(buffers_.size()) < wanted) buffers_.push_back(zeroedImage(w, h));
}

void CanvasStock::askFor(int w, int h, int buffers) {
    if (w <= 0 || h <= 0) return;
    askedSinceSwitch_ = true;
    // One wish is held at a time: a new one replaces whatever was left of the one before.
    wish_ = Wish{w, h, std::clamp(buffers, 0, kMaxBuffers)};
}

bool CanvasStock::makeAskedFor() {
    if (!wish_) return false;
    const Wish wish = *wish_;
    if (!drawsOnOutput(wish.w, wish.h) && (!target_ || targetW_ != wish.w || targetH_ != wish.h)) {
        giveBack(SDL_CreateTexture(sdl_, kDrawFormat, SDL_TEXTUREACCESS_TARGET, wish.w, wish.h));
        if (!target_) wish_.reset();  // the renderer cannot make it; a canvas will try again itself
        return true;
    }
    // Reached once the target is settled. With no stock and two buffers wished for, three calls
    // return true (target, buffer, buffer) and the fourth drops the wish and returns false.
    std::erase_if(buffers_, [&](const Image& b) { return b.width != wish.w || b.height != wish.h; });
    if (int(buffers_.size()) < wish.buffers) {
        buffers_.push_back(zeroedImage(wish.w, wish.h));
        return true;
    }
    wish_.reset();
    return false;
}

SDL_Texture* CanvasStock::takeTarget(int w, int h) {
    if (target_ && targetW_ == w && targetH_ == h) {
        // The caller owns the target from here. The kept size stays behind, but it is compared
        // only while target_ is set.
        return std::exchange(target_, nullptr);
    }
    return SDL_CreateTexture(sdl_, kDrawFormat, SDL_TEXTUREACCESS_TARGET, w, h);
}

bool CanvasStock::drawsOnOutput(int w, int h) const {
    int ow = 0, oh = 0;
    return outputIsScratch_ && SDL_GetRendererOutputSize(sdl_, &ow, &oh) == 0 && ow == w && oh == h;
}

void CanvasStock::giveBack(SDL_Texture* target) {
    if (!target) return;
    if (target_) SDL_DestroyTexture(target_);
    target_ = target;
    SDL_QueryTexture(target_, nullptr, nullptr, &targetW_, &targetH_);
}

Image CanvasStock::takeBuffer(int w, int h) {
    const auto it = std::find_if(buffers_.begin(), buffers_.end(),
                                 [&](const Image& b) { return b.width == w && b.height == h; });
    if (it == buffers_.end()) return zeroedImage(w, h);
    Image out = std::move(*it);
    buffers_.erase(it);
    return out;
}

void CanvasStock::sceneSwitched() {
    // A request before this switch saves the stock once; with no new request, the next switch
    // clears it.
    if (!askedSinceSwitch_) clear();
    askedSinceSwitch_ = false;
}

void CanvasStock::clear() {
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetW_ = targetH_ = 0;
    buffers_.clear();
    buffers_.shrink_to_fit();
    askedSinceSwitch_ = false;
    wish_.reset();
}

}  // namespace engine
