#pragma once
// The baseline the photo figures are measured against: libpng with its default settings (adaptive
// filters, zlib level 6), writing into memory.
#include <cstdint>
#include <vector>

#include "engine/render/Texture.h"

namespace bench {

std::vector<uint8_t> libpngDefault(const engine::Image& img);
// libpng told to be quick: zlib level 1 and the "up" filter on every row.
std::vector<uint8_t> libpngTuned(const engine::Image& img);

}  // namespace bench
