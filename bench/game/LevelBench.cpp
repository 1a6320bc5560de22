// Each of the ten levels, driven in-process by its shipped replay script:
//   capture/L, capture_libpng/L   the level photo as the game takes it (canvas draw + read-back + PNG),
//                                 with our encoder and with libpng's defaults;
//   encode/L, encode_libpng/L     the PNG encoding alone of that finished frame (png_bytes: its size);
//   frame/L, frame_sdl/L          one frame (update + draw) at the level's busiest moment, against the
//                                 very SDL calls that frame made, recorded and made again by hand.
// The finished frame is the one just before the last tap on the next button. The busiest moment is
// the point, among those where the script is about to touch the screen, whose frame makes the most
// draw calls.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "GameDriver.h"
#include "PngBaseline.h"
#include "SdlRecorder.h"
#include "engine/core/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"

namespace {

using benchgame::GameRun;

constexpr double kFrame = 1.0 / 60;

// A point in one of a level's scripts: run commands [0, command) of script `script`.
struct Moment {
    std::size_t script = 0, command = 0;
};

bool touchesScreen(runner::Op op) {
    return op == runner::Op::Tap || op == runner::Op::Drag || op == runner::Op::Down;
}

std::size_t drawCallsNow(GameRun& run) {
    benchgame::startRecording();
    run.host().draw(run.engine().stage);
    return benchgame::geometryCalls(benchgame::stopRecording());
}

// One level's replays and the game state of one moment of it. Only one lives at a time.
class LevelState {
public:
    explicit LevelState(int level) : level_(level) {
        for (const auto& path : benchgame::levelScripts(level)) replays_.push_back(benchgame::loadReplay(path));
    }

    int level() const { return level_; }

    Moment finished() const {
        const std::size_t last = replays_.size() - 1;
        const auto tap = benchgame::finalCommand(replays_[last].script);
        if (!tap) benchgame::fatal(replays_[last].path + " never taps the next button");
        return {last, *tap};
    }

    Moment busiest() {
        Moment best = finished();
        std::size_t most = 0;
        for (std::size_t s = 0; s < replays_.size(); ++s) {
            const auto& script = replays_[s].script;
            start(s);
            for (std::size_t i = 0; i < script.commands.size(); ++i) {
                if (touchesScreen(script.commands[i].op)) {
                    if (const std::size_t n = drawCallsNow(*run_); n > most) most = n, best = {s, i};
                }
                advance(s, i, i + 1);
            }
        }
        return best;
    }

    // Plays up to the moment; the game then waits there.
    GameRun& at(Moment m) {
        start(m.script);
        advance(m.script, 0, m.command);
        scene_ = run_->sceneClass();
        return *run_;
    }
    const std::string& scene() const { return scene_; }
    GameRun& run() { return *run_; }

private:
    void start(std::size_t s) {
        run_.reset();  // the previous engine goes before the next is made
        data_ = std::make_unique<benchgame::TempDir>();
        benchgame::resetRunWideValues();
        run_ = std::make_unique<GameRun>(replays_[s].options, data_->path());
    }
    void advance(std::size_t s, std::size_t from, std::size_t to) {
        std::string error;
        if (!run_->play(replays_[s].script, from, to, error)) benchgame::fatal(replays_[s].path + ": " + error);
    }

    int level_;
    std::vector<benchgame::Replay> replays_;
    std::unique_ptr<benchgame::TempDir> data_;
    std::unique_ptr<GameRun> run_;
    std::string scene_;
};

enum class Kind { Finished, Busiest };

// The state the running benchmark needs, built when it differs from the last one's. The benchmarks
// are registered level by level, so each state is built once.
struct Current {
    int level = 0;
    Kind kind = Kind::Finished;
    std::unique_ptr<LevelState> state;
    engine::Image photo;  // the finished frame as the photo capture reads it back
};

Current g_current;  // closed by main() before the program's statics go

Current& current(int level, Kind kind) {
    Current& c = g_current;
    if (c.state && c.level == level && c.kind == kind) return c;
    c.state.reset();
    c.state = std::make_unique<LevelState>(level);
    c.level = level;
    c.kind = kind;
    GameRun& run = c.state->at(kind == Kind::Finished ? c.state->finished() : c.state->busiest());
    if (kind == Kind::Finished) {
        engine::Canvas canvas(int(run.engine().stage.winSize().w), int(run.engine().stage.winSize().h));
        canvas.begin();
        canvas.visit(*run.engine().stage.runningScene());
        canvas.end();
        c.photo = canvas.pixels();
    }
    return c;
}

template <class Encode>
void capture(benchmark::State& st, int level, Encode encode) {
    Current& c = current(level, Kind::Finished);
    engine::Stage& stage = c.state->run().engine().stage;
    engine::Scene* scene = stage.runningScene();
    std::size_t bytes = 0;
    for (auto _ : st) {
        // As the level's photo is taken: a fresh canvas of the window size, the scene drawn into it.
        engine::Canvas canvas(int(stage.winSize().w), int(stage.winSize().h));
        canvas.begin();
        canvas.visit(*scene);
        canvas.end();
        const auto png = encode(canvas.pixels());
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    st.counters["png_bytes"] = double(bytes);
    st.SetLabel(c.state->scene());
}

template <class Encode>
void encodeOnly(benchmark::State& st, int level, Encode encode) {
    Current& c = current(level, Kind::Finished);
    std::size_t bytes = 0;
    for (auto _ : st) {
        const auto png = encode(c.photo);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    st.counters["png_bytes"] = double(bytes);
    st.SetLabel(c.state->scene());
}

void engineFrame(benchmark::State& st, int level) {
    Current& c = current(level, Kind::Busiest);
    GameRun& run = c.state->run();
    SDL_Renderer* sdl = run.engine().renderer->sdl();
    const std::size_t callsBefore = drawCallsNow(run);
    for (auto _ : st) {
        run.engine().frame(kFrame);
        run.host().draw(run.engine().stage);
        SDL_RenderFlush(sdl);
    }
    // The game must still wait at the same place, drawing about as much as when the moment was chosen.
    if (run.sceneClass() != c.state->scene()) st.SkipWithError("the scene changed while frames ran");
    st.counters["draw_calls"] = double(callsBefore);
    st.counters["draw_calls_after"] = double(drawCallsNow(run));
    st.SetLabel(c.state->scene());
}

void directSdlFrame(benchmark::State& st, int level) {
    Current& c = current(level, Kind::Busiest);
    GameRun& run = c.state->run();
    SDL_Renderer* sdl = run.engine().renderer->sdl();
    run.engine().frame(kFrame);
    benchgame::startRecording();
    run.host().draw(run.engine().stage);
    const auto calls = benchgame::stopRecording();
    for (auto _ : st) {
        benchgame::replay(sdl, calls);
        SDL_RenderFlush(sdl);
    }
    st.counters["draw_calls"] = double(benchgame::geometryCalls(calls));
    st.SetLabel(c.state->scene());
}

}  // namespace

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    const auto ours = [](const engine::Image& img) { return engine::encodePNG(img); };
    const auto libpng = [](const engine::Image& img) { return benchgame::libpngDefault(img); };
    for (int level = 1; level <= 10; ++level) {
        auto add = [level](const char* what, auto fn) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/%d", what, level);
            benchmark::RegisterBenchmark(name, [=](benchmark::State& st) { fn(st, level); })
                ->Unit(benchmark::kMillisecond);
        };
        add("capture", [=](benchmark::State& st, int l) { capture(st, l, ours); });
        add("capture_libpng", [=](benchmark::State& st, int l) { capture(st, l, libpng); });
        add("encode", [=](benchmark::State& st, int l) { encodeOnly(st, l, ours); });
        add("encode_libpng", [=](benchmark::State& st, int l) { encodeOnly(st, l, libpng); });
        add("frame", engineFrame);
        add("frame_sdl", directSdlFrame);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_current.state.reset();
    benchmark::Shutdown();
    return 0;
}
