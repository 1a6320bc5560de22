#pragma once
// Records the SDL drawing calls the engine makes, so a benchmark can make exactly the same calls again
// by hand. The program that links SdlRecorder.cpp stands between the engine and SDL for the six
// drawing calls the renderer uses; outside a recording they go straight through. Copies the renderer
// blends into the screen itself (Renderer::straightDrawCount) are no SDL calls and are not recorded.
#include <SDL.h>

#include <cstddef>
#include <vector>

namespace benchgame {

struct SdlCall {
    enum class Kind { DrawColor, Clear, BlendMode, ClipRect, Geometry, TurnedCopy };
    explicit SdlCall(Kind k) : kind(k) {}
    Kind kind;
    SDL_Texture* texture = nullptr;
    SDL_Color color{};
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;  // the draw's own, or a geometry call's texture's
    bool clipOn = false;
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    // A turned copy (SDL_RenderCopyExF): its rectangles, angle and flip, with the texture's colour and
    // alpha mod at the time, which the engine sets for the copy and puts back after it.
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
};

// Starts keeping every drawing call; stopRecording() hands them over.
void startRecording();
std::vector<SdlCall> stopRecording();

// Makes the recorded calls on `r` with SDL's own functions.
void replay(SDL_Renderer* r, const std::vector<SdlCall>& calls);
std::size_t geometryCalls(const std::vector<SdlCall>& calls);
std::size_t turnedCopies(const std::vector<SdlCall>& calls);

}  // namespace benchgame
