// One frame of a busy scene: a full-screen background, 300 sprites and 3 running particle systems,
// updated and drawn through the engine, against the same SDL draw calls made by hand with vertices
// prepared in advance. Both draw with SDL's software renderer into a 960x1280 surface (as headless runs
// do) and flush every frame, so the difference is what the engine adds: the tree walk, transforms,
// particle updates and vertex set-up. Target: the engine within 10% of the direct calls.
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
constexpr int kQuad[6] = {0, 1, 2, 2, 1, 3};

// The scene, its pictures on disk and a software renderer; built once per benchmark run.
struct World {
    std::string dir;
    engine::Engine eng;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
    engine::Ref<engine::Node> root;
    std::vector<engine::Emitter*> emitters;

    World() {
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

        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<engine::Renderer>(sdl);
        renderer->setViewport({kWidth, kHeight}, kWidth, kHeight);
        eng.renderer = renderer.get();

        root = engine::Node::create();
        auto* bg = engine::Sprite::create("bg.png");
        bg->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        root->addChild(bg, -1);
        engine::Random layout(7);
        for (int i = 0; i < kSprites; ++i) {
            auto* s = engine::Sprite::create("pic" + std::to_string(i % kPictures) + ".png");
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
    World w;
    for (auto _ : state) {
        w.update();
        w.draw();
    }
    state.counters["particles"] = double(w.particles());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond);

// The same quads as the engine draws, with their vertices made before the clock starts.
void BM_DirectSdlFrame(benchmark::State& state) {
    World w;
    struct Call {
        SDL_Texture* tex;
        SDL_Vertex v[4];
    };
    std::vector<Call> calls;
    auto quad = [&](engine::Texture& tex, float cx, float cy, float size, float turn) {
        Call c{tex.gpu(w.sdl), {}};
        const float cs = std::cos(turn), sn = std::sin(turn), hw = size / 2;
        const float corners[4][4] = {{-hw, hw, 0, 1}, {hw, hw, 1, 1}, {-hw, -hw, 0, 0}, {hw, -hw, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i][0], y = corners[i][1];
            c.v[i] = SDL_Vertex{{cx + x * cs - y * sn, cy + x * sn + y * cs}, {255, 255, 255, 255},
                                {corners[i][2], corners[i][3]}};
        }
        calls.push_back(c);
    };
    auto bg = w.eng.textures.get("bg.png");
    Call full{bg->gpu(w.sdl), {{{0, kHeight}, {255, 255, 255, 255}, {0, 1}}, {{kWidth, kHeight}, {255, 255, 255, 255}, {1, 1}},
                              {{0, 0}, {255, 255, 255, 255}, {0, 0}}, {{kWidth, 0}, {255, 255, 255, 255}, {1, 0}}}};
    calls.push_back(full);
    engine::Random layout(7);
    for (int i = 0; i < kSprites; ++i) {
        auto tex = w.eng.textures.get("pic" + std::to_string(i % kPictures) + ".png");
        quad(*tex, layout.unit() * kWidth, layout.unit() * kHeight, 96 * (0.5f + layout.unit()), layout.unit() * 6.28f);
    }
    auto spark = w.eng.textures.get("fx/particle.png");
    for (std::size_t i = 0; i < w.particles(); ++i) {
        quad(*spark, 240.0f + layout.unit() * 480, 400 + layout.unit() * 480, 10 + layout.unit() * 30, 0);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(w.sdl, 0, 0, 0, 255);
        SDL_RenderClear(w.sdl);
        for (const Call& c : calls) SDL_RenderGeometry(w.sdl, c.tex, c.v, 4, kQuad, 6);
        SDL_RenderFlush(w.sdl);
    }
    state.counters["particles"] = double(w.particles());
}
BENCHMARK(BM_DirectSdlFrame)->Unit(benchmark::kMillisecond);

}  // namespace
