// Switching to each scene of the game: the scene made (its init() builds every node), the stage's
// replacement at the end of the frame (the old scene leaves and is let go, the new one enters).
//   switch_warm/CLASS   every picture already in the texture store, as on a second visit;
//   switch_cold/CLASS   the texture and atlas stores emptied first, so each picture is read and decoded;
//   switch_empty        the baseline: a scene holding one empty layer;
//   wall/MODE           the frame that enters the photo wall with all ten photos (960 x 1280 canvas
//                       pictures of each level's first scene, written beforehand): the switch and the wall's first draw, which makes the
//                       renderer's copies of its pictures. MODE "none" no photo flags set (the wall
//                       without photos, the baseline), "read_on_switch" every photo decoded on the
//                       main thread as the wall is built (the wall's own pictures are read ahead in every
//                       row, as the popup does), "read_ahead" read ahead on the writer's
//                       thread first, as the popup does (that wait is not timed); "read_ahead_nine"
//                       the same with level 10's flag unset: nine photos, so the frame that zooms
//                       over a full wall stays hidden, as on the wall without photos.
//                       The popup's frames before the wall, which make the renderer's copies of what was
//                       read ahead, are played untimed. Counters: switch_ms and draw_ms, the frame's two
//                       parts; later_draw_ms, the draw of the wall's next frame (untimed); ahead_frame_ms,
//                       the longest of those popup frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "GameDriver.h"
#include "shell/SceneTable.h"
#include "engine/core/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Png.h"
#include "engine/storage/Files.h"
#include "app/GameLayer.h"
#include "app/Levels.h"
#include "app/RunState.h"
#include "scenes/LastScene.h"
#include "scenes/SelectionScene.h"

namespace {

// The game waiting on the level selection with every level open, the consent given. Made by the first
// benchmark, closed by main() before the program's statics go.
struct Game {
    benchgame::TempDir data;
    std::unique_ptr<benchgame::GameRun> run;
};
std::unique_ptr<Game> g_game;

benchgame::GameRun& game() {
    if (!g_game) {
        g_game = std::make_unique<Game>();
        auto o = harness::parseOptions({"--start-scene", "SelectionScene", "--set-setting", "level=10",
                                       "--set-setting", "UserConsent=true"});
        g_game->run = std::make_unique<benchgame::GameRun>(*o.options, g_game->data.path());
    }
    return *g_game->run;
}

void switchTo(engine::Stage& stage, engine::Scene* scene) {
    stage.replaceScene(scene);
    stage.endFrame();
}

void sceneSwitch(benchmark::State& st, const std::string& name, bool cold) {
    engine::Engine& eng = game().engine();
    switchTo(eng.stage, makeScene(eng, name));  // warms the stores, and checks the scene can be made
    if (game().sceneClass().empty()) st.SkipWithError("the scene could not be made");
    for (auto _ : st) {
        if (cold) {
            st.PauseTiming();
            eng.textures.clear();
            eng.atlases.clear();
            st.ResumeTiming();
        }
        switchTo(eng.stage, makeScene(eng, name));
    }
    st.SetLabel(game().sceneClass());
}

void emptySwitch(benchmark::State& st) {
    engine::Engine& eng = game().engine();
    for (auto _ : st) {
        engine::Scene* scene = engine::Scene::create(eng);
        scene->addChild(engine::Layer::create<engine::Layer>(eng));
        switchTo(eng.stage, scene);
    }
}

enum class WallPhotos { None, ReadOnSwitch, ReadAhead };

// A level's photo as the game takes one: its first scene drawn into a canvas of the window's size and
// read back. Such a photo is not quite opaque (blended edges leave alphas just under 255), which
// decides how the wall draws it.
engine::Image levelPhoto(engine::Engine& eng, int level) {
    switchTo(eng.stage, makeScene(eng, kLevelRows[level - 1].firstScene));
    const engine::Size size = eng.stage.winSize();
    engine::Canvas canvas(eng, int(size.w), int(size.h));
    canvas.begin();
    canvas.visit(*eng.stage.runningScene());
    canvas.end();
    return canvas.pixels();
}

void photoWall(benchmark::State& st, WallPhotos mode, int shown) {
    engine::Engine& eng = game().engine();
    std::vector<std::string> photos;
    for (int n = 1; n <= SelectionScene::kLevels; ++n) {
        photos.push_back(GameLayer::photoPath(eng.files, GameLayer::numbered("level%d.png", n)));
        if (!engine::Files::exists(photos.back()) && !engine::writePNG(photos.back(), levelPhoto(eng, n)))
            benchgame::fatal("cannot write " + photos.back());
        *photoFlag(n) = n <= shown;
    }
    switchTo(eng.stage, makeScene(eng, "SelectionScene"));
    using Clock = std::chrono::steady_clock;
    double switchSeconds = 0, drawSeconds = 0, laterSeconds = 0, aheadFrameSeconds = 0;
    for (auto _ : st) {
        st.PauseTiming();
        switchTo(eng.stage, makeScene(eng, "SelectionScene"));
        // The frames the game plays before it comes to the wall again let go of the last wall's
        // pictures, as the store frees them a part a frame (those many screens share stay).
        while (eng.textures.leaving() > 0) eng.frame(1.0 / 60);
        // As the popup does before the wall: the wall's own pictures are read ahead in every row, its
        // photos too where the row says so.
        if (mode == WallPhotos::ReadAhead) LastScene::readAhead(eng);
        else LastScene::readPicturesAhead(eng);
        eng.pictureReader.waitForReads();
        // The popup's frames make the renderer's copies of what was read ahead, one a frame; the
        // longest such frame is counted apart.
        while (eng.textures.aheadWaiting() > 0 || eng.renderer->readyWaiting()) {
            const auto frameStart = Clock::now();
            eng.frame(1.0 / 60);
            aheadFrameSeconds = std::max(aheadFrameSeconds, std::chrono::duration<double>(Clock::now() - frameStart).count());
        }
        st.ResumeTiming();
        const auto start = Clock::now();
        switchTo(eng.stage, makeScene(eng, "LastScene"));
        const auto switched = Clock::now();
        game().host().draw(eng.stage);
        switchSeconds += std::chrono::duration<double>(switched - start).count();
        drawSeconds += std::chrono::duration<double>(Clock::now() - switched).count();
        // A later frame of the same wall, for what the first one costs more than drawing what it shows.
        st.PauseTiming();
        eng.frame(1.0 / 60);
        const auto later = Clock::now();
        game().host().draw(eng.stage);
        laterSeconds += std::chrono::duration<double>(Clock::now() - later).count();
        st.ResumeTiming();
    }
    // The two parts of the frame, for telling where time goes (the rows' own time is the sum).
    const double iterations = double(std::max<benchmark::IterationCount>(1, st.iterations()));
    st.counters["switch_ms"] = switchSeconds / iterations * 1000;
    st.counters["draw_ms"] = drawSeconds / iterations * 1000;
    st.counters["later_draw_ms"] = laterSeconds / iterations * 1000;
    st.counters["ahead_frame_ms"] = aheadFrameSeconds * 1000;
    for (int n = 1; n <= SelectionScene::kLevels; ++n) *photoFlag(n) = false;
    st.SetLabel(game().sceneClass());
}

}  // namespace

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    benchmark::RegisterBenchmark("switch_empty", emptySwitch)->Unit(benchmark::kMillisecond);
    struct WallRow {
        const char* name;
        WallPhotos mode;
        int shown;
    };
    constexpr WallRow kWallRows[] = {{"none", WallPhotos::None, 0},
                                     {"read_on_switch", WallPhotos::ReadOnSwitch, SelectionScene::kLevels},
                                     {"read_ahead", WallPhotos::ReadAhead, SelectionScene::kLevels},
                                     {"read_ahead_nine", WallPhotos::ReadAhead, SelectionScene::kLevels - 1}};
    for (const WallRow& row : kWallRows) {
        benchmark::RegisterBenchmark((std::string("wall/") + row.name).c_str(),
                                     [row](benchmark::State& st) { photoWall(st, row.mode, row.shown); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const std::string& name : sceneClassNames()) {
        benchmark::RegisterBenchmark(("switch_warm/" + name).c_str(),
                                     [=](benchmark::State& st) { sceneSwitch(st, name, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("switch_cold/" + name).c_str(),
                                     [=](benchmark::State& st) { sceneSwitch(st, name, true); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_game.reset();
    benchmark::Shutdown();
    return 0;
}
