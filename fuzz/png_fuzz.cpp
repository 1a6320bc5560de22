// The fast PNG reader: any bytes give a picture whose pixel count matches its size, or nullopt.
#include <cstdint>
#include <cstdlib>

#include "engine/render/PngDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto img = engine::decodePNG(data, size);
    if (img && (img->width <= 0 || img->height <= 0 ||
                img->rgba.size() != std::size_t(img->width) * std::size_t(img->height) * 4))
        std::abort();
    return 0;
}
