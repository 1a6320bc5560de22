/*
 * Encodes a picture as an RGBA PNG in memory with libpng, handing the output piece by piece to
 * appendBytes, which adds it to the result vector. Both public functions share libpngWrite and
 * differ only in its tuned flag.
 */
#include "PngBaseline.h"

#include <png.h>

namespace bench {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> libpngWrite(const engine::Image& img, bool tuned) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back to here; the structs are then freed and the caller gets an empty
    // vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    // Set before the first row, so the whole picture is compressed this way.
    if (tuned) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    }
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows lie back to back without padding: at width 960, row 1 starts at byte 3840.
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, img.rgba.data() + std::size_t(y) * std::size_t(img.width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::vector<uint8_t> libpngDefault(const engine::Image& img) { return libpngWrite(img, false); }
std::vector<uint8_t> libpngTuned(const engine::Image& img) { return libpngWrite(img, true); }

}  // namespace bench
