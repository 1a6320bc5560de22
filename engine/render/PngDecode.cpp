#include "engine/render/PngDecode.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine {
namespace {

using bytes::be32;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes one row's filter in place; `up` is the row above, already unfiltered (zeros for the first).
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* up, std::size_t n, std::size_t bpp) {
    switch (type) {
    case 0: return true;
    case 1:
        for (std::size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + up[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + up[i] / 2);
        for (std::size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + (row[i - bpp] + up[i]) / 2);
        return true;
    case 4:
        for (std::size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + up[i]);
        for (std::size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + paeth(row[i - bpp], up[i], up[i - bpp]));
        return true;
    default: return false;
    }
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::optional<PngSize> pngSize(const uint8_t* data, std::size_t size) {
    // The signature, then the IHDR chunk's length (13) and type, then its width and height.
    if (size < kPngHeaderBytes || std::memcmp(data, kSignature, 8) != 0 || be32(data + 8) != 13 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0 || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX)) return std::nullopt;
    return PngSize{int(w), int(h)};
}

std::optional<Image> decodePNG(const uint8_t* data, std::size_t size) {
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return std::nullopt;
    uint32_t width = 0, height = 0;
    std::size_t bpp = 0;
    // RGB pictures may name one colour as transparent (a tRNS chunk, which PNG optimisers write).
    bool keyed = false;
    uint8_t key[3] = {0, 0, 0};
    std::vector<uint8_t> z;
    bool ended = false;
    for (std::size_t at = 8; at + 12 <= size && !ended;) {
        const uint32_t len = be32(data + at);
        if (len > size - at - 12) return std::nullopt;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        if (libdeflate_crc32(0, type, len + 4) != be32(body + len)) return std::nullopt;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (len != 13) return std::nullopt;
            width = be32(body);
            height = be32(body + 4);
            const uint8_t depth = body[8], colour = body[9], interlace = body[12];
            if (depth != 8 || interlace != 0 || body[10] != 0 || body[11] != 0 || (colour != 6 && colour != 2))
                return std::nullopt;
            bpp = colour == 6 ? 4 : 3;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            z.insert(z.end(), body, body + len);
        } else if (std::memcmp(type, "tRNS", 4) == 0 && bpp == 3) {
            // Three 16-bit samples; at 8 bits a sample's high byte is 0, else no pixel can match it.
            if (len != 6) return std::nullopt;
            keyed = body[0] == 0 && body[2] == 0 && body[4] == 0;
            key[0] = body[1];
            key[1] = body[3];
            key[2] = body[5];
            if (!keyed) return std::nullopt;  // leave the odd file to the general reader
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            return std::nullopt;  // a critical chunk we do not know (a palette, say)
        }
        at += std::size_t(len) + 12;
    }
    // Sizes past the loader's limits go to the general path, which refuses them with a log line.
    if (!ended || bpp == 0 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        uint64_t(width) * height > uint64_t(4096) * 4096)
        return std::nullopt;

    const std::size_t stride = std::size_t(width) * bpp;
    std::vector<uint8_t> raw((stride + 1) * height);
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    if (!d || libdeflate_zlib_decompress(d.get(), z.data(), z.size(), raw.data(), raw.size(), nullptr) !=
                  LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }

    // Rows are unfiltered in place, each moved down over its filter byte; RGB is widened afterwards.
    const std::vector<uint8_t> zeros(stride);
    const uint8_t* up = zeros.data();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* src = raw.data() + (stride + 1) * y;
        const uint8_t type = src[0];
        uint8_t* row = raw.data() + stride * y;
        std::memmove(row, src + 1, stride);
        if (!unfilter(type, row, up, stride, bpp)) return std::nullopt;
        up = row;
    }
    raw.resize(stride * height);
    Image img{int(width), int(height), {}};
    if (bpp == 4) {
        img.rgba = std::move(raw);
    } else {
        img.rgba.resize(std::size_t(width) * height * 4);
        for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
            const uint8_t* px = &raw[i * 3];
            std::memcpy(&img.rgba[i * 4], px, 3);
            img.rgba[i * 4 + 3] = keyed && px[0] == key[0] && px[1] == key[1] && px[2] == key[2] ? 0 : 255;
        }
    }
    return img;
}

}  // namespace engine
