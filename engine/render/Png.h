#pragma once
// Fast PNG writing (the "up" filter on every row, then deflate) and the atomic file write.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

// How the filtered rows are deflated. ISA-L's deflate is several times faster than libdeflate's on a
// game frame, for some more bytes, and takes the rows a block at a time; builds without it (the
// browser's) fall back to libdeflate, which takes the whole filtered picture at once.
enum class Deflater { Libdeflate, Isal };
struct PngEncoding {
    Deflater deflater = Deflater::Libdeflate;
    int level = 1;   // libdeflate 1-12, ISA-L 0-3
    int strips = 1;  // > 1: the rows split into that many strips deflated at once on their own threads
                     // (ISA-L only: one zlib stream of byte-aligned pieces)
    // ISA-L only: the rows are filtered and fed to deflate this many bytes at a time (at least one row),
    // a buffer that stays in the cache instead of a filtered copy of the whole picture.
    std::size_t blockBytes = 128 * 1024;
};
bool hasIsal();
// What photos are written with: ISA-L level 1 on one thread when the build has it, libdeflate level 1
// otherwise (bench/game's game_level_bench compares them on the level photos, encoder_* rows).
PngEncoding defaultPngEncoding();

// Encodes RGBA pixels as PNG bytes; empty on failure (and for a deflater the build lacks).
std::vector<uint8_t> encodePNG(const Image& img, PngEncoding how = defaultPngEncoding());
// The same with libdeflate at a level (1 = fastest).
std::vector<uint8_t> encodePNG(const Image& img, int level);
// The PNG file around a zlib stream of filtered 8-bit RGBA rows (for encoders of our own).
std::vector<uint8_t> pngFromZlib(int width, int height, const std::vector<uint8_t>& zlibRows);
// Writes atomically (temporary file + fsync + rename). False on failure, the old file kept.
bool writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);
bool writePNG(const std::string& path, const Image& img);

}  // namespace engine
