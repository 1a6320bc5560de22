// Reading pictures, the cost of a scene switch with a cold texture cache: every PNG of the asset pack,
//   load_engine          through SDL_image and a conversion to RGBA (engine::loadImageFileWithSdlImage,
//                        the loader's general path);
//   load_libdeflate      through the engine's loader (engine::loadImageFile: its libdeflate reader,
//                        filters undone by hand, for the pictures it takes);
//   load_libdeflate_baseline  the same over another pack, PEBBLE_BENCH_BASELINE_ASSETS (for instance
//                        the same pictures as an older generator saved them), when that is set.
// Before timing, every picture is read both ways and the pixels compared: a reader that gets a picture
// wrong ends the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>

#include "GameDriver.h"
#include "engine/core/Log.h"
#include "engine/render/PngDecode.h"
#include "engine/render/Texture.h"

namespace {

struct Picture {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Every PNG of the pack in dir, read into memory once and checked.
const std::vector<Picture>& pack(const std::string& dir) {
    static std::map<std::string, std::vector<Picture>> packs;
    if (auto it = packs.find(dir); it != packs.end()) return it->second;
    std::vector<Picture> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".png") continue;
        std::ifstream in(e.path(), std::ios::binary);
        all.push_back({e.path().string(), {std::istreambuf_iterator<char>(in), {}}});
    }
    std::sort(all.begin(), all.end(), [](const Picture& a, const Picture& b) { return a.path < b.path; });
    if (all.empty()) benchgame::fatal("no pictures in " + dir);
    for (const auto& p : all) {
        const auto ours = engine::loadImageFileWithSdlImage(p.path);
        const auto fast = engine::decodePNG(p.bytes.data(), p.bytes.size());
        if (!ours || !fast || ours->width != fast->width || ours->height != fast->height || ours->rgba != fast->rgba)
            benchgame::fatal("the two readers disagree on " + p.path);
    }
    return packs.emplace(dir, std::move(all)).first->second;
}

const std::vector<Picture>& pack() { return pack(benchgame::assetDir()); }

double megabytes(const std::vector<Picture>& pictures) {
    double n = 0;
    for (const auto& p : pictures) n += double(p.bytes.size()) / 1e6;
    return n;
}

double megapixels() {
    double n = 0;
    for (const auto& p : pack()) {
        const auto img = engine::decodePNG(p.bytes.data(), p.bytes.size());
        n += double(img->width) * img->height / 1e6;
    }
    return n;
}

void loadEngine(benchmark::State& st) {
    for (auto _ : st)
        for (const auto& p : pack()) benchmark::DoNotOptimize(engine::loadImageFileWithSdlImage(p.path));
    st.counters["pictures"] = double(pack().size());
    st.counters["megapixels"] = megapixels();
}

void loadPack(benchmark::State& st, const std::string& dir) {
    const auto& pictures = pack(dir);
    for (auto _ : st) {
        for (const auto& p : pictures) benchmark::DoNotOptimize(engine::loadImageFile(p.path));
    }
    st.counters["pictures"] = double(pictures.size());
    st.counters["megabytes"] = megabytes(pictures);
}

void loadLibdeflate(benchmark::State& st) {
    loadPack(st, benchgame::assetDir());
    st.counters["megapixels"] = megapixels();
}

}  // namespace

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    benchmark::RegisterBenchmark("load_engine", loadEngine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_libdeflate", loadLibdeflate)->Unit(benchmark::kMillisecond);
    if (const char* baseline = std::getenv("PEBBLE_BENCH_BASELINE_ASSETS"); baseline && *baseline) {
        const std::string dir = baseline;
        benchmark::RegisterBenchmark("load_libdeflate_baseline", [dir](benchmark::State& st) { loadPack(st, dir); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
