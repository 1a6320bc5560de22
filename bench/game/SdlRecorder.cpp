#include "SdlRecorder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace benchgame {
namespace {

// SDL's own entry points, found past this program's stand-ins.
template <class Fn>
Fn real(const char* name) {
    void* f = ::dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "game bench: SDL has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(f);
}

using GeometryFn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);
using DrawColorFn = int (*)(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8);
using ClearFn = int (*)(SDL_Renderer*);
using BlendFn = int (*)(SDL_Renderer*, SDL_BlendMode);
using ClipFn = int (*)(SDL_Renderer*, const SDL_Rect*);
using CopyExFn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*, double, const SDL_FPoint*,
                         SDL_RendererFlip);

// The initialisers look up all six functions together, so one missing name aborts at the first use
// of sdl() and not halfway through a frame.
struct RealSdl {
    GeometryFn geometry = real<GeometryFn>("SDL_RenderGeometry");
    DrawColorFn drawColor = real<DrawColorFn>("SDL_SetRenderDrawColor");
    ClearFn clear = real<ClearFn>("SDL_RenderClear");
    BlendFn blend = real<BlendFn>("SDL_SetRenderDrawBlendMode");
    ClipFn clip = real<ClipFn>("SDL_RenderSetClipRect");
    CopyExFn copyEx = real<CopyExFn>("SDL_RenderCopyExF");
};

const RealSdl& sdl() {
    static const RealSdl fns;
    return fns;
}

// The calls of the recording under way; the benchmarks run on one thread.
struct Recording {
    bool on = false;
    std::vector<SdlCall> calls;
};

Recording& recording() {
    static Recording r;
    return r;
}

bool recordingOn() { return recording().on; }
void keep(SdlCall call) { recording().calls.push_back(std::move(call)); }

}  // namespace

void startRecording() {
    recording().calls.clear();
    recording().on = true;
}

std::vector<SdlCall> stopRecording() {
    recording().on = false;
    return std::move(recording().calls);
}

void replay(SDL_Renderer* r, const std::vector<SdlCall>& calls) {
    const RealSdl& s = sdl();
    for (const SdlCall& c : calls) {
        switch (c.kind) {
        case SdlCall::Kind::DrawColor: s.drawColor(r, c.color.r, c.color.g, c.color.b, c.color.a); break;
        case SdlCall::Kind::Clear: s.clear(r); break;
        case SdlCall::Kind::BlendMode: s.blend(r, c.blend); break;
        // A null rectangle is how SDL turns clipping off, so clipOn tells that apart from a real
        // but empty clip.
        case SdlCall::Kind::ClipRect: s.clip(r, c.clipOn ? &c.clip : nullptr); break;
        case SdlCall::Kind::Geometry:
            // Geometry with a texture blends by the texture's mode. Without one it uses the
            // renderer's draw blend mode, which the recorded BlendMode calls set.
            if (c.texture) SDL_SetTextureBlendMode(c.texture, c.blend);
            s.geometry(r, c.texture, c.vertices.data(), int(c.vertices.size()), c.indices.data(), int(c.indices.size()));
            break;
        case SdlCall::Kind::TurnedCopy:
            // As the engine makes it: the copy's tint and opacity on the texture, then put back.
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            s.copyEx(r, c.texture, &c.src, &c.dst, c.angle, nullptr, c.flip);
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
            break;
        }
    }
}

std::size_t geometryCalls(const std::vector<SdlCall>& calls) {
    return std::size_t(std::count_if(calls.begin(), calls.end(),
                                     [](const SdlCall& c) { return c.kind == SdlCall::Kind::Geometry; }));
}

std::size_t turnedCopies(const std::vector<SdlCall>& calls) {
    return std::size_t(std::count_if(calls.begin(), calls.end(),
                                     [](const SdlCall& c) { return c.kind == SdlCall::Kind::TurnedCopy; }));
}

}  // namespace benchgame

// The stand-ins: the engine's calls land here first.
using benchgame::SdlCall;

extern "C" int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx,
                                  int ni) {
    if (!benchgame::recordingOn()) return benchgame::sdl().geometry(r, t, v, nv, idx, ni);
    SdlCall c(SdlCall::Kind::Geometry);
    c.texture = t;
    // The engine sets a picture's blend before each draw of it: the replay draws with the same one.
    if (t) SDL_GetTextureBlendMode(t, &c.blend);
    // The vertices and indices are copied, since the caller may reuse its buffers after the call.
    // A quad sent as 4 vertices and 6 indices replays with those same counts.
    c.vertices.assign(v, v + nv);
    if (idx) c.indices.assign(idx, idx + ni);
    benchgame::keep(std::move(c));
    return benchgame::sdl().geometry(r, t, v, nv, idx, ni);
}

extern "C" int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
    if (!benchgame::recordingOn()) return benchgame::sdl().drawColor(r, red, green, blue, alpha);
    SdlCall c(SdlCall::Kind::DrawColor);
    c.color = SDL_Color{red, green, blue, alpha};
    benchgame::keep(std::move(c));
    return benchgame::sdl().drawColor(r, red, green, blue, alpha);
}

extern "C" int SDL_RenderClear(SDL_Renderer* r) {
    // Clear needs no arguments kept: it fills with the current draw colour, which an earlier
    // DrawColor entry sets again in the replay.
    if (benchgame::recordingOn()) benchgame::keep(SdlCall(SdlCall::Kind::Clear));
    return benchgame::sdl().clear(r);
}

extern "C" int SDL_SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
    if (!benchgame::recordingOn()) return benchgame::sdl().blend(r, mode);
    SdlCall c(SdlCall::Kind::BlendMode);
    c.blend = mode;
    benchgame::keep(std::move(c));
    return benchgame::sdl().blend(r, mode);
}

extern "C" int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
    if (!benchgame::recordingOn()) return benchgame::sdl().clip(r, rect);
    SdlCall c(SdlCall::Kind::ClipRect);
    c.clipOn = rect != nullptr;
    if (rect) c.clip = *rect;
    benchgame::keep(std::move(c));
    return benchgame::sdl().clip(r, rect);
}

extern "C" int SDL_RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst,
                                 double angle, const SDL_FPoint* centre, SDL_RendererFlip flip) {
    // The engine's turned copies give both rectangles and turn about the centre.
    if (benchgame::recordingOn() && src && dst && !centre) {
        // A copy with a null rectangle or its own centre is drawn but not recorded, because
        // SdlCall has no field for either and replay() always passes a null centre.
        SdlCall c(SdlCall::Kind::TurnedCopy);
        c.texture = t;
        SDL_GetTextureColorMod(t, &c.color.r, &c.color.g, &c.color.b);
        SDL_GetTextureAlphaMod(t, &c.color.a);
        c.src = *src;
        c.dst = *dst;
        c.angle = angle;
        c.flip = flip;
        benchgame::keep(std::move(c));
    }
    return benchgame::sdl().copyEx(r, t, src, dst, angle, centre, flip);
}
