#pragma once
// What canvases of one size need again and again, kept between them by the renderer: the render target
// (a canvas of the window's size is a 5 MB target, milliseconds to make) and pixel buffers for reading
// it back that are already in memory (fresh pages cost milliseconds more when first written). prepare()
// makes them ahead of the moment that needs them, such as the touch that takes a level photo. The stock
// goes at a scene switch unless it was prepared or asked for since the switch before (by the scene
// coming in, whose init runs before the switch): a level photo is taken as its scene is left, so the
// popup after it and screens that take no pictures carry none of it.
#include <optional>
#include <vector>

#include "engine/render/Texture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class CanvasStock {
public:
    // At most this many buffers are kept (a scene that takes two pictures in one touch needs two).
    static constexpr int kMaxBuffers = 2;

    explicit CanvasStock(SDL_Renderer* sdl) : sdl_(sdl) {}
    ~CanvasStock();
    CanvasStock(const CanvasStock&) = delete;
    CanvasStock& operator=(const CanvasStock&) = delete;

    // Makes a target of w x h (if none is kept) and buffers of that size up to `buffers` in all.
    void prepare(int w, int h, int buffers);
    // Asks for the same, made a piece at a time by makeAskedFor() (each frame's end calls it once the
    // frame has time): the frame that asks, a level's first, makes none of it.
    void askFor(int w, int h, int buffers);
    // Makes one piece of what was asked for (the target, or one buffer); false when nothing waits.
    bool makeAskedFor();
    bool askedFor() const { return wish_.has_value(); }
    // A render target of w x h: the kept one when it has that size, else a new one (null when the
    // renderer cannot make it). Hand it back with giveBack() when the canvas is done with it.
    SDL_Texture* takeTarget(int w, int h);
    // Keeps the target for the next canvas (one is kept; a target kept before is destroyed).
    void giveBack(SDL_Texture* target);
    // A zeroed w x h picture to read pixels into: a kept buffer when there is one of that size.
    Image takeBuffer(int w, int h);
    // A scene switch: the stock goes unless it was prepared or asked for since the last one.
    void sceneSwitched();
    // Destroys the kept target and frees the buffers.
    void clear();

    // The renderer's output is scratch: whoever shows or reads it draws it whole first (a headless
    // screen, read only by the capture that has just drawn it). A canvas of the output's size then draws
    // there instead of in a target of its own, so no second frame-sized picture is made or kept.
    void setOutputIsScratch(bool on) { outputIsScratch_ = on; }
    bool outputIsScratch() const { return outputIsScratch_; }
    // A canvas of w x h draws on the renderer's output (no target is made for it).
    bool drawsOnOutput(int w, int h) const;

    bool holdsTarget() const { return target_ != nullptr; }
    int buffers() const { return int(buffers_.size()); }

private:
    SDL_Renderer* sdl_;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    std::vector<Image> buffers_;
    bool askedSinceSwitch_ = false;  // prepared or asked for since the last scene switch
    struct Wish {
        int w, h, buffers;
    };
    std::optional<Wish> wish_;
    bool outputIsScratch_ = false;
};

}  // namespace engine
