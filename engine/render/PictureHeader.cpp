#include "engine/render/PictureHeader.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine {
namespace {

using bytes::be16;
using bytes::be32;
using bytes::le16;
using bytes::le32;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct PngInfo {
    uint32_t width, height;
    uint8_t depth, colour, interlace;
};

std::optional<PngInfo> pngInfo(const uint8_t* d, std::size_t n) {
    // 33 bytes are the signature (8), the chunk's length and type (8), its 13 data bytes and the
    // checksum (4). The checksum isn't compared.
    if (n < 33 || std::memcmp(d, kPngSignature, 8) != 0 || be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return PngInfo{be32(d + 16), be32(d + 20), d[24], d[25], d[28]};
}

// Markers as libjpeg finds them: between them it skips every byte that is not 0xFF, fill bytes (0xFF
// 0xFF) and stuffed zeros (0xFF 0x00), the same way in the entropy-coded data of a scan. Returns the
// marker's second byte with `at` just past it, or -1 at the end of the data.
int nextJpegMarker(const uint8_t* d, std::size_t n, std::size_t& at) {
    for (;;) {
        while (at < n && d[at] != 0xFF) ++at;
        while (at < n && d[at] == 0xFF) ++at;
        if (at >= n) return -1;
        const uint8_t marker = d[at++];
        if (marker != 0) return marker;
    }
}

// The frame header's size and the number of scans, found the way libjpeg reads its markers: the
// frames it decodes (baseline, extended, progressive, arithmetic) give the size, a marker it refuses
// (another frame type, a second image start, an unknown marker) refuses the file here too, and the
// segments in between are skipped by their length as it skips them.
std::optional<PictureHeader> jpegHeader(const uint8_t* d, std::size_t n) {
    std::size_t at = 2;
    std::optional<PictureHeader> frame;
    for (;;) {
        const int marker = nextJpegMarker(d, n, at);
        if (marker < 0 || marker == 0xD9) return frame;  // without a scan libjpeg refuses it, after the size
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 2 > n) return std::nullopt;
        const std::size_t len = be16(d + at);
        if (len < 2) return std::nullopt;
        switch (marker) {
        case 0xC0: case 0xC1: case 0xC2: case 0xC9: case 0xCA: {
            if (frame || at + 8 > n) return std::nullopt;  // a second frame: libjpeg refuses it
            if (len != 8 + 3 * std::size_t(d[at + 7])) return std::nullopt;
            frame = PictureHeader{PictureKind::Jpeg, be16(d + at + 5), be16(d + at + 3)};
            break;
        }
        case 0xDA:  // a scan: its entropy-coded data follows the header, up to the next marker
            if (!frame) return std::nullopt;
            ++frame->scans;
            break;
        case 0xC4: case 0xCC: case 0xDB: case 0xDC: case 0xDD: case 0xFE:  // tables, restarts, comment
            break;
        default:
            if (marker >= 0xE0 && marker <= 0xEF) break;  // application segments
            return std::nullopt;
        }
        at += len;
    }
}

std::optional<PictureHeader> bmpHeader(const uint8_t* d, std::size_t n) {
    if (n < 26) return std::nullopt;
    const uint32_t info = le32(d + 14);
    // The 12-byte info header is the old form with 16-bit sides; the longer ones hold 32-bit
    // signed sides.
    if (info == 12) return PictureHeader{PictureKind::Bmp, le16(d + 18), le16(d + 20)};
    // Held in 64 bits so that negating the lowest 32-bit height doesn't overflow.
    const int64_t w = int32_t(le32(d + 18)), h = int32_t(le32(d + 22));  // a negative height: top row first
    if (info < 40 || w < 0) return std::nullopt;
    return PictureHeader{PictureKind::Bmp, w, h < 0 ? -h : h};
}

// The size in the first directory, as libtiff reads it: the first entry of each size tag counts, and
// one that libtiff might read otherwise (another type, more than one value) refuses the file.
std::optional<PictureHeader> tiffHeader(const uint8_t* d, std::size_t n) {
    const bool little = d[0] == 'I';
    auto u16 = [&](std::size_t at) { return little ? le16(d + at) : be16(d + at); };
    auto u32 = [&](std::size_t at) { return little ? le32(d + at) : be32(d + at); };
    const std::size_t ifd = u32(4);
    if (ifd + 2 > n) return std::nullopt;
    const std::size_t entries = u16(ifd);
    int64_t w = -1, h = -1;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t e = ifd + 2 + i * 12;
        if (e + 12 > n) return std::nullopt;
        const uint32_t tag = u16(e), type = u16(e + 2);
        if (tag != 256 && tag != 257) continue;
        int64_t& side = tag == 256 ? w : h;
        if (side >= 0) continue;
        if (u32(e + 4) != 1 || (type != 3 && type != 4)) return std::nullopt;
        side = type == 3 ? u16(e + 8) : u32(e + 8);
    }
    if (w < 0 || h < 0) return std::nullopt;
    return PictureHeader{PictureKind::Tiff, w, h};
}

// Bytes of the filtered rows of a pass of w x h pixels; 0 for an empty pass (it has no filter bytes).
uint64_t passBytes(uint64_t w, uint64_t h, uint64_t bitsPerPixel) {
    if (w == 0 || h == 0) return 0;
    // Each row is rounded up to whole bytes and led by one filter byte: 10 pixels of 1 bit take 1
    // + 17 / 8 = 3 bytes.
    return h * (1 + (w * bitsPerPixel + 7) / 8);
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
};

}  // namespace

std::optional<PictureHeader> readPictureHeader(const uint8_t* d, std::size_t n) {
    if (n >= 8 && std::memcmp(d, kPngSignature, 8) == 0) {
        const auto png = pngInfo(d, n);
        if (!png) return std::nullopt;
        return PictureHeader{PictureKind::Png, png->width, png->height};
    }
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return jpegHeader(d, n);
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return bmpHeader(d, n);
    if (n >= 8 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return tiffHeader(d, n);
    return std::nullopt;
}

bool pngDataMatchesHeader(const uint8_t* d, std::size_t n) {
    const auto png = pngInfo(d, n);
    if (!png) return false;
    int channels = 0;
    switch (png->colour) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    // A palette picture stores one index per pixel, whatever its colours.
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
    }
    const uint64_t bits = uint64_t(channels) * png->depth, w = png->width, h = png->height;
    uint64_t expected = 0;
    if (png->interlace == 0) {
        expected = passBytes(w, h, bits);
    } else {
        // The seven passes: first column and row, then the steps between their pixels.
        static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : kPass) {
            // Counts the pass's columns, rounding up: for w = 10 the second pass (start 4, step 8)
            // has (10 - 4 + 7) / 8 = 1. The test comes first because the unsigned subtraction
            // would wrap when the picture ends before the pass's first column.
            const uint64_t pw = w > uint64_t(p[0]) ? (w - p[0] + p[2] - 1) / p[2] : 0;
            const uint64_t ph = h > uint64_t(p[1]) ? (h - p[1] + p[3] - 1) / p[3] : 0;
            expected += passBytes(pw, ph, bits);
        }
    }
    // 16-bit RGBA at the loader's largest size is 128 MiB of rows; anything more is refused anyway.
    if (expected == 0 || expected > (uint64_t(1) << 28)) return false;

    std::vector<uint8_t> z;
    // A chunk is length, type, data and checksum, 12 bytes besides the data. The loop condition
    // keeps n - at - 12 from wrapping, and a chunk claiming more than is left ends the walk with
    // the data gathered so far.
    for (std::size_t at = 8; at + 12 <= n;) {
        const uint32_t len = be32(d + at);
        if (len > n - at - 12) break;
        // The IDAT chunks are pieces of a single zlib stream and may split it anywhere, so they
        // are joined before inflating.
        if (std::memcmp(d + at + 4, "IDAT", 4) == 0) z.insert(z.end(), d + at + 8, d + at + 8 + len);
        if (std::memcmp(d + at + 4, "IEND", 4) == 0) break;
        at += std::size_t(len) + 12;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> dec(libdeflate_alloc_decompressor());
    if (!dec) return false;
    std::vector<uint8_t> out(expected);
    // Passing `got` makes libdeflate report success for a stream that ends early too, so the
    // length has to be compared as well.
    std::size_t got = 0;
    // Output that would run past the buffer stops the inflation there (LIBDEFLATE_INSUFFICIENT_SPACE).
    return libdeflate_zlib_decompress(dec.get(), z.data(), z.size(), out.data(), out.size(), &got) ==
               LIBDEFLATE_SUCCESS &&
           got == expected;
}

const char* sdlImageType(PictureKind kind) {
    switch (kind) {
    case PictureKind::Png: return "PNG";
    case PictureKind::Jpeg: return "JPG";
    case PictureKind::Bmp: return "BMP";
    case PictureKind::Tiff: return "TIF";
    }
    // Reached only by a value outside the enum.
    return "";
}

}  // namespace engine
