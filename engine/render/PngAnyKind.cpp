#include "engine/render/PngDecode.h"

#if PEBBLE_HAS_LIBPNG
#include <png.h>

#include <cstring>
#endif

namespace engine {

#if PEBBLE_HAS_LIBPNG
namespace {

struct Source {
    const uint8_t* data;
    std::size_t size, at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (n > src->size - src->at) png_error(png, "truncated");
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

std::optional<Image> decodePNGAnyKind(const uint8_t* data, std::size_t size) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    // Made before setjmp, so a libpng error (a longjmp back here) leaves nothing unfreed.
    Source src{data, size, 0};
    std::optional<Image> img(std::in_place);
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &src, readFromMemory);
    png_set_user_limits(png, 8192, 8192);
    png_read_info(png, info);
    // Everything becomes 8-bit RGBA: palettes and low depths expanded, colour keys and palette alphas
    // made alpha, 16-bit samples scaled, grey made RGB, opaque pictures given an opaque alpha.
    png_set_expand(png);
    png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "not expanded to RGBA");
    img->width = int(w);
    img->height = int(h);
    img->rgba.resize(std::size_t(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = img->rgba.data() + std::size_t(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return img;
}
#else
std::optional<Image> decodePNGAnyKind(const uint8_t*, std::size_t) { return std::nullopt; }
#endif

}  // namespace engine
