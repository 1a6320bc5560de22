#pragma once
// Fast PNG writing (cheap filter + libdeflate) and reading back for checks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

// Encodes RGBA pixels as PNG bytes. level: libdeflate level (1 = fastest; on a game frame level 1 is
// about 1.6 times faster than 2 for 1-2% more bytes, see bench/png_capture_bench).
std::vector<uint8_t> encodePNG(const Image& img, int level = 1);
// Writes atomically (temporary file + fsync + rename). False on failure, the old file kept.
bool writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);
bool writePNG(const std::string& path, const Image& img, int level = 1);

}  // namespace engine
