// Particle descriptions: malformed XML or odd values give "no description" or a config, never a crash.
// A config of a drawable size is also run and drawn for a few frames on a small software target, with
// a picture (the placeholder of its missing file) turned and scaled as the description asks: sizes,
// turns and counts of any value cost what drawing on that target costs, no more.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/particles/Emitter.h"
#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"

namespace {

constexpr int kFrames = 4;
constexpr int kTargetW = 48, kTargetH = 64;
// Descriptions with more particles are only parsed: at the parser's limit (10,000) a frame draws for
// long enough to slow the fuzzing down without reaching other code.
constexpr int kMostParticlesDrawn = 64;

struct Target {
    Target() {
        engine::setLogToStderr(false);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kTargetW, kTargetH, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (sdl) renderer = std::make_unique<engine::Renderer>(sdl);
        eng.files.setAssetRoot("/nonexistent-fuzz-assets");
    }
    engine::Engine eng{{960, 1280}};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    auto cfg = engine::parseEmitterConfig(std::string(reinterpret_cast<const char*>(data), size));
    if (!cfg || !target.renderer || cfg->maxParticles > kMostParticlesDrawn) return 0;
    target.renderer->setViewport(engine::Size{960, 1280}, kTargetW, kTargetH);
    engine::Ref<engine::Emitter> e(engine::makeAutoreleased<engine::Emitter>(*cfg, "fx/fuzzed.plist"));
    engine::AutoreleasePool::instance().drain();
    e->setPosition(480, 640);
    e->onEnter();
    for (int frame = 0; frame < kFrames; ++frame) {
        target.eng.clock.update(1.0 / 60);
        e->visit(*target.renderer, engine::Affine::identity(), 255);
    }
    e->onExit();
    target.eng.textures.clear();
    return 0;
}
