// Each of the ten levels, driven in-process by its shipped replay script:
//   capture/L, capture_libpng/L   the level photo as the game takes it (canvas draw + read-back + PNG),
//                                 with our encoder and with libpng's defaults;
//   encode/L, encode_libpng/L     the PNG encoding alone of that finished frame (png_bytes: its size);
//   capture_runs/L, encode_runs/L the same with the candidate encoder of PngRunEncoder.cpp;
//   encoder_<name>/L              the encoding alone with each deflater the photo could be written with
//                                 (kEncoders), libpng tuned for speed among them;
//   hitch/L/W                     the command in which the level saves its photo, timed from the
//                                 finished frame: the tap on "next" (both its frames), or for a wait in
//                                 which the level takes it by itself, the wait's slowest frame; W=0 as
//                                 in the window (the photo written while frames go on), W=1 as headless
//                                 (each frame's end waits for it); nothing_ms: a tap on an empty spot,
//                                 timed at the same moment just before; frames: the command's frames;
//   frame/L                       a second of frames (update + draw) from the level's busiest moment;
//                                 sdl_ms: the same frame's pictures as plain SDL calls, recorded and
//                                 made again by hand right after it; copy_ms: a plain copy of a full
//                                 frame's pixels, the least a software frame can cost.
// The finished frame is the level's scene just before the command during which it saves its photo.
// The busiest moment is the point, among those where the script is about to touch the level's scene,
// whose frame makes the most draw calls.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "GameDriver.h"
#include "bench/PngBaseline.h"
#include "engine/render/PngDecode.h"
#include "PngRunEncoder.h"
#include "SdlRecorder.h"
#include "engine/core/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Files.h"

namespace {

using benchgame::GameRun;

constexpr double kFrame = 1.0 / 60;
constexpr int kFrames = 60;  // frames a frame benchmark runs: one second of the game

// A point in one of a level's scripts: run commands [0, command) of script `script`.
struct Moment {
    std::size_t script = 0, command = 0;
};

bool touchesScreen(harness::Op op) {
    return op == harness::Op::Tap || op == harness::Op::Drag || op == harness::Op::Down;
}

std::size_t drawCallsNow(GameRun& run) {
    benchgame::startRecording();
    run.host().draw(run.engine().stage);
    return benchgame::geometryCalls(benchgame::stopRecording());
}

// One level's replays, its two moments found by playing it once, and the game state at one of them.
// Only one lives at a time.
class LevelState {
public:
    explicit LevelState(int level) {
        for (const auto& path : benchgame::levelScripts(level)) replays_.push_back(benchgame::loadReplay(path));
        survey(level);
    }

    Moment finished() const { return finished_; }
    Moment busiest() const { return busiest_; }

    // Plays up to the moment; the game then waits there.
    GameRun& at(Moment m) {
        start(m.script);
        advance(m.script, 0, m.command);
        scene_ = run_->sceneClass();
        return *run_;
    }
    const std::string& scene() const { return scene_; }
    GameRun& run() { return *run_; }
    // Runs the command at the moment (the game must stand there).
    void step(Moment m) { advance(m.script, m.command, m.command + 1); }
    const harness::Command& command(Moment m) const { return replays_[m.script].script.commands[m.command]; }

private:
    // The finished moment is the start of the command during which the level's photo is written (the
    // tap on the next button, or the wait in which the level takes it by itself). Only the level's own
    // screens count for the busiest moment: the popup, the photo wall and the selection are not the level.
    void survey(int level) {
        const std::string photo = "level" + std::to_string(level) + ".png";
        bool written = false;
        engine::Files::setEventSink([&](const std::string& op, const std::string& path) {
            if (op == "write" && path == photo) written = true;
        });
        std::optional<Moment> finished;
        std::size_t most = 0;
        for (std::size_t s = 0; s < replays_.size(); ++s) {
            const auto& commands = replays_[s].script.commands;
            start(s);
            for (std::size_t i = 0; i < commands.size(); ++i) {
                const bool inLevel = benchgame::isLevelScene(run_->sceneClass());
                if (inLevel && touchesScreen(commands[i].op)) {
                    if (const std::size_t n = drawCallsNow(*run_); n > most) most = n, busiest_ = {s, i};
                }
                written = false;
                advance(s, i, i + 1);
                if (written && inLevel) finished = Moment{s, i};
            }
        }
        engine::Files::setEventSink({});
        if (!finished) benchgame::fatal("level " + std::to_string(level) + "'s scripts never save " + photo);
        finished_ = *finished;
        run_.reset();
    }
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

    std::vector<benchgame::Replay> replays_;
    Moment finished_, busiest_;
    std::unique_ptr<benchgame::TempDir> data_;
    std::unique_ptr<GameRun> run_;
    std::string scene_;
};

enum class Kind { Finished, Busiest };

// The state the running benchmark needs, built when it differs from the last one's. The benchmarks
// are registered level by level, so each level is surveyed once.
struct Current {
    int level = 0;
    std::optional<Kind> kind;  // the moment the game stands at
    std::unique_ptr<LevelState> state;
    engine::Image photo;  // the finished frame as the photo capture reads it back
};

Current g_current;  // closed by main() before the program's statics go

// The level's state; for Kind::Finished also played to the finished frame, with the photo taken.
Current& current(int level, Kind kind) {
    Current& c = g_current;
    if (c.state && c.level == level && c.kind == kind) return c;
    if (!c.state || c.level != level) {
        c.state.reset();
        c.state = std::make_unique<LevelState>(level);
        c.level = level;
        c.kind.reset();
    }
    if (kind == Kind::Finished) {
        GameRun& run = c.state->at(c.state->finished());
        engine::Canvas canvas(run.engine(), int(run.engine().stage.winSize().w), int(run.engine().stage.winSize().h));
        canvas.begin();
        canvas.visit(*run.engine().stage.runningScene());
        canvas.end();
        c.photo = canvas.pixels();
        c.kind = kind;
        // The candidate encoder must give back the very pixels.
        const auto png = benchgame::encodePNGRuns(c.photo);
        const auto back = engine::decodePNG(png.data(), png.size());
        if (!back || back->rgba != c.photo.rgba) benchgame::fatal("the run encoder loses level " + std::to_string(level));
    }
    return c;
}

template <class Encode>
void capture(benchmark::State& st, int level, Encode encode) {
    Current& c = current(level, Kind::Finished);
    engine::Engine& eng = c.state->run().engine();
    engine::Stage& stage = eng.stage;
    engine::Scene* scene = stage.runningScene();
    std::size_t bytes = 0;
    for (auto _ : st) {
        // As the level's photo is taken: a fresh canvas of the window size, the scene drawn into it.
        engine::Canvas canvas(eng, int(stage.winSize().w), int(stage.winSize().h));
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

// The photo command beside a tap on nothing, both from the finished frame of a fresh run each time.
void hitch(benchmark::State& st, int level, bool waitWrites) {
    Current& c = current(level, Kind::Finished);
    c.kind.reset();  // the state moves on below
    using Clock = std::chrono::steady_clock;
    double nothingSeconds = 0, frames = 1;
    const Moment m = c.state->finished();
    for (auto _ : st) {
        GameRun& run = c.state->at(m);
        run.engine().waitForWritesEachFrame = waitWrites;
        // The shipped program has drawn the frames before; a headless replay has not, and its first draw
        // would make every picture's renderer copy inside the photo's capture.
        run.host().draw(run.engine().stage);
        harness::Command nothing;
        nothing.op = harness::Op::Tap;
        nothing.from.point = engine::Vec2{2, 640};  // the left edge, half way up: nothing takes it there
        auto start = Clock::now();
        run.session().run(nothing);
        nothingSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        const harness::Command& cmd = c.state->command(m);
        if (cmd.op == harness::Op::Wait) {
            // The same frames as the wait, one at a time: the photo's cost falls into one of them.
            frames = std::max(1, harness::framesFor(cmd.seconds));
            harness::Command one;
            one.op = harness::Op::Frames;
            one.count = 1;
            double slowest = 0;
            for (int f = 0; f < frames; ++f) {
                start = Clock::now();
                run.session().run(one);
                slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
            }
            st.SetIterationTime(slowest);
        } else {
            start = Clock::now();
            c.state->step(m);
            st.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            frames = 2;
        }
        run.engine().reportFinishedWrites(true);  // in the window the write ends while frames go on
    }
    st.counters["nothing_ms"] = benchmark::Counter(nothingSeconds * 1000, benchmark::Counter::kAvgIterations);
    st.counters["frames"] = frames;
    st.SetLabel(c.state->scene());
}

// A second of frames from the busiest moment, made afresh. Each frame is made by the engine as the
// game makes it, timed as the benchmark's time. The same frame is then drawn again with every picture
// an SDL call (the renderer's own copies into the screen and past its edges turned off), those calls
// recorded (not timed), and made again by hand with SDL's own functions: sdl_ms, the same pictures
// drawn by plain SDL. Taking them in turn, frame by frame, keeps the machine's state alike for both.
// own_copies: the copies a frame of the engine blends into the screen itself, which SDL draws in the
// baseline; unrecorded: copies the recorded draw still made without SDL (none, or the baseline is short).
void engineFrame(benchmark::State& st, int level) {
    Current& c = current(level, Kind::Busiest);
    c.kind = Kind::Busiest;
    GameRun& run = c.state->at(c.state->busiest());
    engine::Renderer& renderer = *run.engine().renderer;
    SDL_Renderer* sdl = renderer.sdl();
    // A headless replay draws nothing, so the first draw makes every texture's SDL copy: not timed.
    run.host().draw(run.engine().stage);
    using Clock = std::chrono::steady_clock;
    double sdlSeconds = 0, copySeconds = 0;
    std::size_t calls = 0, turned = 0;
    long long ownCopies = 0, unrecorded = 0;
    const std::size_t framePixels = std::size_t(run.host().pixelWidth()) * std::size_t(run.host().pixelHeight());
    std::vector<uint32_t> copyFrom(framePixels, 0x80402010u), copyTo(framePixels);
    for (auto _ : st) {
        const auto start = Clock::now();
        run.engine().frame(kFrame);
        const long long ownBefore = renderer.straightDrawCount();
        run.host().draw(run.engine().stage);
        SDL_RenderFlush(sdl);
        const auto engineDone = Clock::now();
        ownCopies += renderer.straightDrawCount() - ownBefore;

        renderer.setStraightCopies(false);
        renderer.setOverhangCopies(false);
        const long long recordBefore = renderer.straightDrawCount();
        benchgame::startRecording();
        run.host().draw(run.engine().stage);
        SDL_RenderFlush(sdl);
        const auto recorded = benchgame::stopRecording();
        unrecorded += renderer.straightDrawCount() - recordBefore;
        renderer.setStraightCopies(true);
        renderer.setOverhangCopies(true);

        const auto sdlStart = Clock::now();
        benchgame::replay(sdl, recorded);
        SDL_RenderFlush(sdl);
        const auto sdlDone = Clock::now();
        sdlSeconds += std::chrono::duration<double>(sdlDone - sdlStart).count();
        std::memcpy(copyTo.data(), copyFrom.data(), framePixels * 4);
        benchmark::DoNotOptimize(copyTo.data());
        benchmark::ClobberMemory();
        copySeconds += std::chrono::duration<double>(Clock::now() - sdlDone).count();
        st.SetIterationTime(std::chrono::duration<double>(engineDone - start).count());
        calls = benchgame::geometryCalls(recorded);
        turned = benchgame::turnedCopies(recorded);
    }
    // The game must still wait at the same place.
    if (run.sceneClass() != c.state->scene()) st.SkipWithError("the scene changed while frames ran");
    st.counters["sdl_ms"] = benchmark::Counter(sdlSeconds * 1000, benchmark::Counter::kAvgIterations);
    st.counters["copy_ms"] = benchmark::Counter(copySeconds * 1000, benchmark::Counter::kAvgIterations);
    st.counters["draw_calls"] = double(calls);
    st.counters["turned_copies"] = double(turned);
    st.counters["own_copies"] = benchmark::Counter(double(ownCopies), benchmark::Counter::kAvgIterations);
    st.counters["unrecorded"] = double(unrecorded);
    st.SetLabel(c.state->scene());
}

// The deflaters and levels a photo could be written with; "xN": the rows in N strips on N threads.
struct Encoder {
    const char* name;
    bool libpngTuned;
    engine::PngEncoding how;
};
using engine::Deflater;
constexpr Encoder kEncoders[] = {
    {"libpng_tuned", true, {}},
    {"libdeflate1", false, {Deflater::Libdeflate, 1, 1}},
    {"libdeflate6", false, {Deflater::Libdeflate, 6, 1}},
    {"libdeflate12", false, {Deflater::Libdeflate, 12, 1}},
    {"isal0", false, {Deflater::Isal, 0, 1}},
    {"isal1", false, {Deflater::Isal, 1, 1}},
    {"isal2", false, {Deflater::Isal, 2, 1}},
    {"isal3", false, {Deflater::Isal, 3, 1}},
    {"isal0_x4", false, {Deflater::Isal, 0, 4}},
    {"isal1_x2", false, {Deflater::Isal, 1, 2}},
    {"isal1_x4", false, {Deflater::Isal, 1, 4}},
};

}  // namespace

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    const auto ours = [](const engine::Image& img) { return engine::encodePNG(img); };
    const auto libpng = [](const engine::Image& img) { return bench::libpngDefault(img); };
    const auto runs = [](const engine::Image& img) { return benchgame::encodePNGRuns(img); };
    for (int level = 1; level <= 10; ++level) {
        auto add = [level](const char* what, auto fn) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/%d", what, level);
            return benchmark::RegisterBenchmark(name, [=](benchmark::State& st) { fn(st, level); })
                ->Unit(benchmark::kMillisecond);
        };
        add("capture", [=](benchmark::State& st, int l) { capture(st, l, ours); });
        add("capture_libpng", [=](benchmark::State& st, int l) { capture(st, l, libpng); });
        add("encode", [=](benchmark::State& st, int l) { encodeOnly(st, l, ours); });
        add("encode_libpng", [=](benchmark::State& st, int l) { encodeOnly(st, l, libpng); });
        add("capture_runs", [=](benchmark::State& st, int l) { capture(st, l, runs); });
        add("encode_runs", [=](benchmark::State& st, int l) { encodeOnly(st, l, runs); });
        add("frame", engineFrame)->Iterations(kFrames)->UseManualTime();
        for (int wait : {0, 1}) {
            const std::string name = "hitch/" + std::to_string(level) + "/" + std::to_string(wait);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { hitch(st, level, wait != 0); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseManualTime();
        }
        for (const Encoder& e : kEncoders) {
            if (e.how.deflater == Deflater::Isal && !engine::hasIsal()) continue;
            const std::string name = std::string("encoder_") + e.name;
            add(name.c_str(), [e](benchmark::State& st, int l) {
                encodeOnly(st, l, [e](const engine::Image& img) {
                    return e.libpngTuned ? bench::libpngTuned(img) : engine::encodePNG(img, e.how);
                });
            });
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_current.state.reset();
    benchmark::Shutdown();
    return 0;
}
