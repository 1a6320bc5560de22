#pragma once
// Draws textured and coloured quads through SDL's renderer. World points are mapped onto the target's
// pixels with the exact-fit stretch (each axis scaled on its own, y flipped).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/CanvasStock.h"
#include "engine/render/OverhangCopy.h"
#include "engine/render/TurnedCopies.h"
#include "engine/render/Texture.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);
    // Frees the texture copies made on this SDL renderer, so none outlives it; destroy the Renderer
    // before the SDL renderer it wraps.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    SDL_Renderer* sdl() const { return sdl_; }

    // Maps design points (w x h) onto a target of pw x ph pixels.
    void setViewport(Size design, int pw, int ph);
    // The same onto the pw x ph pixels at (x, y) of the target (a picture with bars around it).
    void setViewportRect(Size design, int x, int y, int pw, int ph);
    Size design() const { return design_; }
    int pixelWidth() const { return pw_; }
    int pixelHeight() const { return ph_; }
    // World point to target pixel (origin top-left).
    Vec2 toPixels(Vec2 world) const;

    // Clears the whole target. The screen's clear waits for the next drawing, which may make it needless.
    void clear(Color3 c = {0, 0, 0});
    // Does a waiting clear of the screen now: before the screen is shown, or anything else draws on it
    // or changes the target behind this renderer's back.
    void settleClear() const;
    // A texture region (pixels, top-left origin) drawn as a quad of `size` points under `world`.
    // additive: the picture's light adds to what is below (glows and sparkles) instead of covering it.
    void drawTexture(Texture& tex, Rect region, bool rotated, Size size, const Affine& world,
                     Color3 tint, int opacity, bool flipX = false, bool flipY = false, bool additive = false);
    void drawRect(Size size, const Affine& world, Color3 color, int opacity);
    // Clip rectangles in world points; nested clips intersect.
    void pushClip(Rect world);
    void popClip();

    // Reads the current target back (RGBA, top row first).
    Image readPixels() const;
    // The same into `into`, which must already have the target's size (no fresh memory is taken);
    // false when it has not or the read fails. inDrawFormat: the pixels stay in kDrawFormat (32-bit
    // words), as the target holds them.
    bool readPixelsInto(Image& into, bool inDrawFormat = false) const;

    // The targets and read-back buffers canvases use again.
    CanvasStock& canvasStock() { return stock_; }
    // Gets ready for a scene whose pictures are drawn scaled past the target's edges: what that needs
    // is made by a later makeReady(). Not on a scratch output (headless, drawn only for a capture): no
    // frame is watched there, and the copy makes its scratch when it draws, the size of what shows.
    void prepareOverhangCopies() {
        if (!stock_.outputIsScratch()) overhang_.prepare(pw_, ph_);
    }
    // Makes one thing asked for ahead (canvases' targets and buffers first); false when nothing waits.
    bool makeReady() { return stock_.makeAskedFor() || overhang_.makeAskedFor(); }
    bool readyWaiting() const { return stock_.askedFor() || overhang_.askedFor(); }
    // A scene switch: what is kept for drawing and is not used any more goes.
    void sceneSwitched();
    // A frame was drawn (presented or captured): turned copies it did not draw are no longer kept.
    void frameDrawn() { turned_.frameDone(); }
    std::size_t turnedBytesKept() const { return turned_.keptBytes(); }
    // Off: copies that reach past the target go through SDL's own full-size stretch (for checking the
    // two against each other), and so do mirrored ones larger than the target.
    void setOverhangCopies(bool on) { overhangCopies_ = on; }
    // The surface SDL's software renderer draws into when no target texture is set (the headless
    // surface, a window's surface), or null. Scaled copies inside it are then blended straight into its
    // pixels (engine/render/ScaledBlend), the same pixels as SDL's generic blitter gives, at a fraction
    // of its cost; a screen larger than the game's picture makes every copy a scaled one.
    void setScreen(SDL_Surface* screen) { screen_ = screen; }
    // Off: both go through SDL, and so do turned copies (for checking the two against each other).
    void setStraightCopies(bool on) { straightCopies_ = on; }
    // The screen's clear filled straight into it too: by default where SDL's own fill has no SSE.
    void setOwnClear(bool on) { ownClear_ = on; }
    // Unscaled copies drawn straight into it too (engine/render/UnscaledBlend), as SDL draws them on
    // the desktop: by default where SDL has no SSE (WebAssembly), whose plain blitters are slow and round
    // otherwise.
    void setOwnUnscaledCopies(bool on) { ownUnscaled_ = on; }
    // On: the screen's clear waits for the first drawing, and an upright picture without blending over
    // all of the output makes it needless, whatever the renderer. For an OpenGL that shades on the CPU
    // (Mesa's llvmpipe), where the clear is a full-window fill for nothing; not for a GPU, where a tiled
    // one would then read the old tiles back.
    void setSkipCoveredClear(bool on) { skipCoveredClear_ = on; }
    // How many copies and clears were drawn straight into the screen so far.
    long long straightDrawCount() const { return straightCount_; }

private:
    SDL_Renderer* sdl_;
    // Set by setViewport, which the host calls as it makes the renderer.
    Size design_{};
    int pw_ = 1, ph_ = 1;
    std::vector<Rect> clips_;
    CanvasStock stock_{sdl_};  // its targets go before the SDL renderer does
    OverhangCopy overhang_{sdl_};
    TurnedCopies turned_{sdl_};
    bool overhangCopies_ = true;
    void applyClip();
    // SDL's software renderer draws a turned quad as two triangles, pixel by pixel through its slowest
    // blitter; a turned rectangle of a picture goes much faster as one turned copy. False when the quad
    // is not one (skewed, mirrored, not turned) or is larger than the target (SDL's turned copy costs
    // its full size in temporary surfaces).
    bool copyTurned(SDL_Texture* gpu, Rect region, const SDL_Vertex* v, Color3 tint, int opacity, bool flipX,
                    bool flipY);
    // A scaled upright copy that reaches past the target, drawn without SDL's full-size stretch. False
    // when the quad is not one.
    bool copyOverhang(SDL_Texture* gpu, const SDL_Vertex* v, Color3 tint, int opacity);
    // The quad (bottom-left, bottom-right, top-left, top-right) is upright and covers all of the
    // screen: no target texture, clip or scale, and the viewport is the whole output.
    bool coversOutput(const SDL_Vertex* v) const;
    // A scaled copy of src (texture pixels) onto dst (viewport pixels), as SDL would draw it with the
    // texture's blend, colour and alpha mod, blended straight into the screen's pixels; an unscaled one
    // only with ownUnscaled_ (cut to the clip). False when there is no screen, a target texture is set,
    // the blend or formats are ones this does not draw, or a scaled copy is not wholly inside the clip
    // (SDL's clipping of scaled copies rounds in its own way): the caller then draws it the usual way.
    // Either way an unblended copy over all of the screen makes a waiting clear needless.
    bool copyStraight(SDL_Texture* gpu, const SDL_Rect& src, const SDL_FRect& dst);
    SDL_Surface* screen_ = nullptr;
    bool straightCopies_ = true;
    mutable long long straightCount_ = 0;
    bool software_ = false;  // SDL's software renderer
    bool ownClear_ = false;
    bool skipCoveredClear_ = false;
    bool ownUnscaled_ = false;
    mutable std::optional<Color3> pendingClear_;  // the screen's clear, not done yet (clear())
    void fill(Color3 c) const;
};

}  // namespace engine
