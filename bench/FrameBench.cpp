// One frame of a busy scene: a full-screen background, 300 sprites and 3 running particle systems,
// updated and drawn through the engine, against the same SDL draw calls made by hand with vertices
// prepared in advance. Both draw with SDL's software renderer into a 960x1280 surface (as headless runs
// do) and flush every frame, so the difference is what the engine adds: the tree walk, transforms,
// particle updates and vertex set-up. Target: the engine within 10% of the direct calls.
// The argument is the surface's size in tenths of the design size: at 10 filling pixels dominates
// both; at 1 (96x128) little is left but the work in front of the rasteriser, so the engine's own
// share shows.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "BenchPictures.h"
#include "engine/particles/Emitter.h"
#include "engine/platform/Engine.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr int kWidth = 960, kHeight = 1280, kSprites = 300, kPictures = 10;
constexpr double kFrame = 1.0 / 60;

// The scene, its pictures on disk and a software renderer; built once per benchmark run.
struct World {
    int pw, ph;  // surface pixels
    std::string dir;
    engine::Engine eng{{960, 1280}};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
    engine::Ref<engine::Node> root;
    std::vector<engine::Emitter*> emitters;

    explicit World(int tenths) : pw(kWidth * tenths / 10), ph(kHeight * tenths / 10) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pebble-bench-XXXXXX").string();
        dir = std::string(::mkdtemp(tmpl.data())) + "/";
        std::filesystem::create_directories(dir + "fx");
        engine::writePNG(dir + "bg.png", bench::frameLikePicture(kWidth, kHeight));
        for (int i = 0; i < kPictures; ++i) {
            engine::writePNG(dir + "pic" + std::to_string(i) + ".png",
                             bench::spriteLikePicture(96, 96, uint8_t(40 * i), uint8_t(255 - 20 * i), 128));
        }
        engine::writePNG(dir + "fx/particle.png", bench::spriteLikePicture(32, 32, 255, 255, 255));
        eng.files.setAssetRoot(dir);
        eng.files.setWritableDir(dir + "data");

        surface = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<engine::Renderer>(sdl);
        renderer->setViewport({kWidth, kHeight}, pw, ph);
        eng.renderer = renderer.get();

        root = engine::Node::create(eng);
        auto* bg = engine::Sprite::create(eng, "bg.png");
        bg->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        root->addChild(bg, -1);
        engine::Random layout(7);
        for (int i = 0; i < kSprites; ++i) {
            auto* s = engine::Sprite::create(eng, "pic" + std::to_string(i % kPictures) + ".png");
            s->setPosition(layout.unit() * kWidth, layout.unit() * kHeight);
            s->setRotation(layout.unit() * 360);
            s->setScale(0.5f + layout.unit());
            root->addChild(s, i % 5);
        }
        for (int i = 0; i < 3; ++i) {
            engine::EmitterConfig cfg;
            cfg.maxParticles = 120;
            cfg.life = 1.4f;
            cfg.lifeVar = 0.4f;
            cfg.angleVar = 360;
            cfg.speed = 150;
            cfg.speedVar = 60;
            cfg.startSize = 40;
            cfg.endSize = 10;
            cfg.textureFile = "particle.png";
            auto* e = engine::makeAutoreleased<engine::Emitter>(cfg, "fx/sparkle.plist");
            e->setPosition(240.0f + 240 * i, 640);
            root->addChild(e, 10);
            emitters.push_back(e);
        }
        root->onEnter();
        engine::AutoreleasePool::instance().drain();
        for (int i = 0; i < 120; ++i) update();  // particle systems at their steady state
    }
    ~World() {
        root.reset();
        engine::AutoreleasePool::instance().drain();
        eng.textures.clear();
        eng.renderer = nullptr;
        renderer.reset();  // frees the texture copies while the SDL renderer still exists
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void update() {
        eng.actions.update(kFrame);
        eng.clock.update(kFrame);
    }
    void draw() {
        renderer->clear();
        root->visit(*renderer, engine::Affine::identity(), 255);
        SDL_RenderFlush(sdl);
    }
    std::size_t particles() const {
        std::size_t n = 0;
        for (const auto* e : emitters) n += e->particleCount();
        return n;
    }
};

void BM_EngineFrame(benchmark::State& state) {
    World w(int(state.range(0)));
    for (auto _ : state) {
        w.update();
        w.draw();
    }
    state.counters["particles"] = double(w.particles());
}
BENCHMARK(BM_EngineFrame)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

// The engine's own SDL draw calls of one frame, recorded (the program links SDL_RenderGeometry through
// a wrapper, see CMakeLists.txt) and then replayed directly: same textures, vertices and order.
struct RecordedCall {
    SDL_Texture* texture;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};
std::vector<RecordedCall>* recording = nullptr;

}  // namespace

extern "C" int __real_SDL_RenderGeometry(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);
extern "C" int __wrap_SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx,
                                         int ni) {
    if (recording) {
        recording->push_back({t, std::vector<SDL_Vertex>(v, v + nv),
                              idx ? std::vector<int>(idx, idx + ni) : std::vector<int>()});
    }
    return __real_SDL_RenderGeometry(r, t, v, nv, idx, ni);
}

namespace {

void BM_DirectSdlFrame(benchmark::State& state) {
    World w(int(state.range(0)));
    std::vector<RecordedCall> calls;
    w.update();
    recording = &calls;
    w.draw();
    recording = nullptr;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(w.sdl, 0, 0, 0, 255);
        SDL_RenderClear(w.sdl);
        for (const RecordedCall& c : calls) {
            __real_SDL_RenderGeometry(w.sdl, c.texture, c.vertices.data(), int(c.vertices.size()),
                                      c.indices.empty() ? nullptr : c.indices.data(), int(c.indices.size()));
        }
        SDL_RenderFlush(w.sdl);
    }
    state.counters["particles"] = double(w.particles());
    state.counters["draw_calls"] = double(calls.size());
}
BENCHMARK(BM_DirectSdlFrame)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
