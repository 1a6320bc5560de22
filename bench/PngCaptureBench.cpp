// Saving a level photo: our PNG encoder (cheap "up" filter; the encoding the game uses, and libdeflate at
// levels 1-3) against libpng with its default settings (adaptive filters, zlib level 6) on the same
// 960x1280 RGBA frame. Each line also reports the PNG size in bytes, so speed and size can be read side
// by side.
#include <benchmark/benchmark.h>

#include "BenchPictures.h"
#include "PngBaseline.h"
#include "engine/render/Png.h"

namespace {

const engine::Image& frame() {
    static const engine::Image img = bench::frameLikePicture(960, 1280);
    return img;
}

// Encodes the frame again and again with one encoder, reporting the PNG's size beside the time.
template <typename Encode>
void encodeFrame(benchmark::State& state, Encode encode) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = encode(frame());
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame().rgba.size()));
}

void BM_OurEncoder(benchmark::State& state) {
    const int level = int(state.range(0));
    encodeFrame(state, [level](const engine::Image& img) { return engine::encodePNG(img, level); });
}
BENCHMARK(BM_OurEncoder)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The encoding the game writes its photos with.
void BM_DefaultEncoder(benchmark::State& state) {
    encodeFrame(state, [](const engine::Image& img) { return engine::encodePNG(img); });
}
BENCHMARK(BM_DefaultEncoder)->Unit(benchmark::kMillisecond);

void BM_LibpngDefault(benchmark::State& state) {
    encodeFrame(state, [](const engine::Image& img) { return bench::libpngDefault(img); });
}
BENCHMARK(BM_LibpngDefault)->Unit(benchmark::kMillisecond);

}  // namespace
