#pragma once
// Records the SDL drawing calls the engine makes, so a benchmark can make exactly the same calls again
// by hand. The program that links SdlRecorder.cpp stands between the engine and SDL for the five
// drawing calls the renderer uses; outside a recording they go straight through.
#include <SDL.h>

#include <cstddef>
#include <vector>

namespace benchgame {

struct SdlCall {
    enum class Kind { DrawColor, Clear, BlendMode, ClipRect, Geometry };
    explicit SdlCall(Kind k) : kind(k) {}
    Kind kind;
    SDL_Texture* texture = nullptr;
    SDL_Color color{};
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    bool clipOn = false;
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// Starts keeping every drawing call; stopRecording() hands them over.
void startRecording();
std::vector<SdlCall> stopRecording();

// Makes the recorded calls on `r` with SDL's own functions.
void replay(SDL_Renderer* r, const std::vector<SdlCall>& calls);
std::size_t geometryCalls(const std::vector<SdlCall>& calls);

}  // namespace benchgame
