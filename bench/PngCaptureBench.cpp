// Saving a level photo: our PNG encoder (cheap "up" filter + libdeflate at levels 1-3) against libpng
// with its default settings (adaptive filters, zlib level 6) on the same 960x1280 RGBA frame. Each
// line also reports the PNG size in bytes, so speed and size can be read side by side.
#include <benchmark/benchmark.h>
#include <png.h>

#include "BenchPictures.h"
#include "engine/render/Png.h"

namespace {

const engine::Image& frame() {
    static const engine::Image img = bench::frameLikePicture(960, 1280);
    return img;
}

void BM_OurEncoder(benchmark::State& state) {
    const int level = int(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = engine::encodePNG(frame(), level);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame().rgba.size()));
}
BENCHMARK(BM_OurEncoder)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> libpngDefault(const engine::Image& img) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y) {
        png_write_row(png, img.rgba.data() + std::size_t(y) * std::size_t(img.width) * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_LibpngDefault(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = libpngDefault(frame());
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame().rgba.size()));
}
BENCHMARK(BM_LibpngDefault)->Unit(benchmark::kMillisecond);

}  // namespace
