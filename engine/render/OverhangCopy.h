#pragma once
// SDL's software renderer draws a scaled copy that reaches past an edge of its target by stretching the
// whole source rectangle into a temporary surface of the copy's full size, then blitting that. A picture
// zoomed to twice the screen so costs a fresh 20 MB surface each frame: its page faults, a stretch of
// every pixel, most of them off the target, and the unmapping after. This draws the same pixels from a
// stretch of only the part that lands inside the clip, into a scratch texture kept between frames,
// blitted onto the target with the blend SDL would use. The nearest-pixel steps are SDL's own, so the
// result is the same to the byte.
#include "engine/core/Geometry.h"

struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class OverhangCopy {
public:
    explicit OverhangCopy(SDL_Renderer* sdl);
    ~OverhangCopy();
    OverhangCopy(const OverhangCopy&) = delete;
    OverhangCopy& operator=(const OverhangCopy&) = delete;

    // Draws `src` (texture pixels) of a streaming texture onto `dst` (pixels inside the renderer's
    // viewport) as SDL_RenderCopyF would with the texture's blend mode, tinted and faded, when SDL would
    // stretch it through a full-size temporary surface. False when it would not (the copy fits the
    // target or is not scaled) or cannot be done so (the renderer is not SDL's software one, the texture
    // cannot be read): the caller then draws it the usual way.
    bool draw(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, Color3 tint, int opacity);
    // Asks for the scratch for copies inside a viewport of w x h pixels ahead of the frame that needs it
    // (a window-sized one is milliseconds of fresh pages); makeAskedFor() makes it.
    void prepare(int w, int h);
    bool askedFor() const { return askedW_ > 0; }
    // Makes the scratch asked for; false when none was.
    bool makeAskedFor();
    // A scene switch: the scratch goes at the second one since it was last prepared or used.
    void sceneSwitched();
    bool holdsScratch() const { return scratch_ != nullptr; }
    // Copies of fewer pixels than this (256 x 256) are left to SDL: its temporary surface for them is
    // small.
    static constexpr long long kLargeCopyPixels = 256 * 256;

private:
    // A streaming texture of at least w x h, or null.
    SDL_Texture* scratch(int w, int h);
    void clear();

    SDL_Renderer* sdl_;
    bool software_;  // only SDL's software renderer stretches through a temporary surface
    SDL_Texture* scratch_ = nullptr;
    int scratchW_ = 0, scratchH_ = 0;
    int askedW_ = 0, askedH_ = 0;
    int switches_ = 0;
};

}  // namespace engine
