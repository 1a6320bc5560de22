// Pictures: any bytes give, through the fast PNG reader and through the whole loader (header checks,
// the fast reader, libpng, SDL_image), a picture within the loader's limits whose pixel count matches
// its size, or nullopt. A decoded picture has exactly the size its header showed before decoding, so
// the limits checked on the header hold for what the decoders make.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/PictureHeader.h"
#include "engine/render/PngDecode.h"
#include "engine/render/Texture.h"

namespace {
void check(const std::optional<engine::Image>& img) {
    if (!img) return;
    if (img->width <= 0 || img->height <= 0 || img->width > 8192 || img->height > 8192 ||
        int64_t(img->width) * img->height > int64_t(4096) * 4096 ||
        img->rgba.size() != std::size_t(img->width) * std::size_t(img->height) * 4)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(engine::decodePNG(data, size));
    const auto loaded = engine::loadImageBytes(std::vector<uint8_t>(data, data + size));
    check(loaded);
    if (loaded) {
        const auto header = engine::readPictureHeader(data, size);
        if (!header || header->width != loaded->width || header->height != loaded->height) std::abort();
    }
    return 0;
}
