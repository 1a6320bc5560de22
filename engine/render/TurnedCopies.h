#pragma once
// SDL's software renderer draws a turned copy through two fresh temporary surfaces each time: the
// picture at the copy's size, then that turned, both zeroed, faulted in and unmapped again, and only
// then blended onto the target. The photos on the wall are turned and drawn the same way frame after
// frame. A copy drawn again as it was in the frame before is turned once by SDL itself, into a target
// texture, and the turned pixels are kept; later frames blend those onto the target with the blend,
// tint and fade SDL would use for its own turned surface, so the pixels are the same to the byte.
#include <cstddef>
#include <vector>

#include <SDL.h>

namespace engine {

class TurnedCopies {
public:
    explicit TurnedCopies(SDL_Renderer* sdl) : sdl_(sdl) {}
    ~TurnedCopies() { clear(); }
    TurnedCopies(const TurnedCopies&) = delete;
    TurnedCopies& operator=(const TurnedCopies&) = delete;

    // Draws SDL_RenderCopyExF(sdl, gpu, &src, &dst, angle, nullptr, flip) from the turned pixels kept,
    // with the texture's blend mode, colour and alpha mod. False when nothing is kept for it yet (the
    // first frame it is drawn, a copy that moves or turns, more than the budget, a copy left of or
    // above the viewport, a second new one in the frame): the caller then draws it with SDL.
    bool draw(SDL_Texture* gpu, const SDL_Rect& src, const SDL_FRect& dst, double angle, SDL_RendererFlip flip);
    // A frame was presented: what it did not draw goes.
    void frameDone();
    // Everything goes (a scene switch: the textures the copies came from may go with it).
    void clear();
    std::size_t keptBytes() const { return bytes_; }
    // The turned pixels kept at most: about a design-size screen's.
    static constexpr std::size_t kMostBytes = std::size_t(960) * 1280 * 4;

private:
    struct Key {
        SDL_Texture* gpu;
        int sx, sy, sw, sh;
        float w, h;
        double angle;
        SDL_RendererFlip flip;
        bool operator==(const Key&) const = default;
    };
    // Seen once; turned and kept; turned to nothing that shows; left to SDL (over the budget, or SDL
    // could not turn it into a target).
    enum class State { Seen, Kept, Empty, Refused };
    struct Entry {
        Key key;
        State state = State::Seen;
        SDL_Texture* turned = nullptr;  // when Kept
        SDL_Rect at{};                  // the turned pixels, from the copy's whole-pixel top-left
        bool drawn = true;              // in the frame being drawn
    };
    // Turns the copy into `e` through a target texture.
    State make(Entry& e);
    // Gives back what `e` keeps.
    void forget(Entry& e);

    SDL_Renderer* sdl_;
    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    bool madeThisFrame_ = false;  // turning one costs about as much as SDL drawing it, plus reading it back
};

}  // namespace engine
