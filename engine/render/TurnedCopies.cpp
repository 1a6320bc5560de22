#include "engine/render/TurnedCopies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

bool TurnedCopies::draw(SDL_Texture* gpu, const SDL_Rect& src, const SDL_FRect& dst, double angle, SDL_RendererFlip flip) {
    // Whole-pixel places as SDL takes them (it truncates); a copy left of or above the viewport's
    // corner, where truncating and adding the viewport could round apart, is left to SDL.
    if (!(dst.x >= 0 && dst.y >= 0 && dst.w >= 1 && dst.h >= 1 && dst.w < 8192 && dst.h < 8192)) return false;
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(sdl_, &scaleX, &scaleY);
    if (scaleX != 1.0f || scaleY != 1.0f) return false;
    const Key key{gpu, src.x, src.y, src.w, src.h, dst.w, dst.h, angle, flip};
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    // A texture seen here carries this as its user data. One made since, where a freed one was (SDL
    // makes each zeroed), carries none, so what was kept for the old one is not drawn for it.
    if (it != entries_.end() && SDL_GetTextureUserData(gpu) != this) {
        forget(*it);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        SDL_SetTextureUserData(gpu, this);
        entries_.push_back(Entry{key});
        return false;
    }
    Entry& e = *it;
    e.drawn = true;
    // One a frame: a wall of photos opening turns them over its first frames, not all in one.
    if (e.state == State::Seen) {
        if (madeThisFrame_) return false;
        madeThisFrame_ = true;
        e.state = make(e);
    }
    if (e.state == State::Refused) return false;
    if (e.state == State::Empty) return true;
    // The kept pixels take the blend, tint and fade the turned surface would have had.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(gpu, &blend);
    SDL_GetTextureColorMod(gpu, &r, &g, &b);
    SDL_GetTextureAlphaMod(gpu, &a);
    SDL_SetTextureBlendMode(e.turned, blend);
    SDL_SetTextureColorMod(e.turned, r, g, b);
    SDL_SetTextureAlphaMod(e.turned, a);
    const SDL_FRect to{float(int(dst.x) + e.at.x), float(int(dst.y) + e.at.y), float(e.at.w), float(e.at.h)};
    return SDL_RenderCopyF(sdl_, e.turned, nullptr, &to) == 0;
}

TurnedCopies::State TurnedCopies::make(Entry& e) {
    // Room for the copy turned any way about its centre (within half its diagonal of it), its
    // whole-pixel top-left at (left, top).
    const int side = int(std::ceil(std::hypot(e.key.w, e.key.h))) + 4;
    const int left = int((float(side) - e.key.w) / 2), top = int((float(side) - e.key.h) / 2);
    SDL_Texture* scratch = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, side, side);
    if (!scratch) return State::Refused;
    // The target's viewport and clip, put back after the scratch (SDL keeps them only for the screen).
    SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
    SDL_Rect viewport, clip;
    SDL_RenderGetViewport(sdl_, &viewport);
    const bool clipped = SDL_RenderIsClipEnabled(sdl_);
    SDL_RenderGetClipRect(sdl_, &clip);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(e.key.gpu, &blend);
    SDL_GetTextureColorMod(e.key.gpu, &r, &g, &b);
    SDL_GetTextureAlphaMod(e.key.gpu, &a);
    std::vector<uint32_t> pixels(std::size_t(side) * std::size_t(side));
    bool ok = SDL_SetRenderTarget(sdl_, scratch) == 0;
    if (ok) {
        // Unblended onto zeros, SDL's turned copy leaves exactly its turned surface behind (the blend
        // and the mods act only after turning, when it is drawn).
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        SDL_SetTextureBlendMode(e.key.gpu, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(e.key.gpu, 255, 255, 255);
        SDL_SetTextureAlphaMod(e.key.gpu, 255);
        const SDL_Rect src{e.key.sx, e.key.sy, e.key.sw, e.key.sh};
        const SDL_FRect dst{float(left), float(top), e.key.w, e.key.h};
        ok = SDL_RenderCopyExF(sdl_, e.key.gpu, &src, &dst, e.key.angle, nullptr, e.key.flip) == 0 &&
             SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), side * 4) == 0;
        SDL_SetTextureBlendMode(e.key.gpu, blend);
        SDL_SetTextureColorMod(e.key.gpu, r, g, b);
        SDL_SetTextureAlphaMod(e.key.gpu, a);
    }
    SDL_SetRenderTarget(sdl_, previous);
    SDL_RenderSetViewport(sdl_, &viewport);
    SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
    SDL_DestroyTexture(scratch);
    if (!ok) return State::Refused;
    // Only what is not all zeros: blended, a zero pixel changes nothing.
    int x0 = side, y0 = side, x1 = -1, y1 = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (pixels[std::size_t(y) * side + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return State::Empty;
    const SDL_Rect box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    const std::size_t bytes = std::size_t(box.w) * std::size_t(box.h) * 4;
    if (bytes_ + bytes > kMostBytes) return State::Refused;
    e.turned = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, box.w, box.h);
    if (!e.turned) return State::Refused;
    SDL_UpdateTexture(e.turned, nullptr, pixels.data() + std::size_t(box.y) * side + box.x, side * 4);
    e.at = {box.x - left, box.y - top, box.w, box.h};
    bytes_ += bytes;
    return State::Kept;
}

void TurnedCopies::frameDone() {
    madeThisFrame_ = false;
    std::erase_if(entries_, [this](Entry& e) {
        if (e.drawn) {
            e.drawn = false;
            return false;
        }
        forget(e);
        return true;
    });
}

void TurnedCopies::forget(Entry& e) {
    if (!e.turned) return;
    bytes_ -= std::size_t(e.at.w) * std::size_t(e.at.h) * 4;
    SDL_DestroyTexture(e.turned);
    e.turned = nullptr;
}

void TurnedCopies::clear() {
    for (Entry& e : entries_)
        if (e.turned) SDL_DestroyTexture(e.turned);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace engine
