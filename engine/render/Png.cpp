#include "engine/render/Png.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Files.h"

namespace engine {
namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t n) {
    putU32(out, uint32_t(n));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    putU32(out, uint32_t(libdeflate_crc32(0, out.data() + typeAt, n + 4)));
}

// Every row gets the "up" filter (difference to the row above): one subtraction per byte, and the
// large flat and vertically smooth areas of a game frame turn into runs of zeros that deflate well.
// The buffers of a frame are megabytes that are fully overwritten, so they are not zero-filled first.
struct Bytes {
    std::unique_ptr<uint8_t[]> data;
    std::size_t size = 0;
};
Bytes uninitialised(std::size_t n) { return {std::make_unique_for_overwrite<uint8_t[]>(n), n}; }

Bytes filterRows(const Image& img) {
    const std::size_t stride = std::size_t(img.width) * 4;
    Bytes out = uninitialised((stride + 1) * std::size_t(img.height));
    const uint8_t* prev = nullptr;
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.rgba.data() + stride * std::size_t(y);
        uint8_t* dst = out.data.get() + (stride + 1) * std::size_t(y);
        dst[0] = 2;  // filter type Up
        if (prev) {
            for (std::size_t i = 0; i < stride; ++i) dst[1 + i] = uint8_t(row[i] - prev[i]);
        } else {
            std::copy(row, row + stride, dst + 1);
        }
        prev = row;
    }
    return out;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<uint8_t> encodePNG(const Image& img, int level) {
    if (img.width <= 0 || img.height <= 0 ||
        img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4) {
        return {};
    }
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> comp(
        libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
    if (!comp) return {};

    const Bytes raw = filterRows(img);
    const Bytes z = uninitialised(libdeflate_zlib_compress_bound(comp.get(), raw.size));
    const std::size_t zn = libdeflate_zlib_compress(comp.get(), raw.data.get(), raw.size, z.data.get(), z.size);
    if (zn == 0) return {};

    std::vector<uint8_t> out;
    out.reserve(zn + 64);
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> ihdr;
    putU32(ihdr, uint32_t(img.width));
    putU32(ihdr, uint32_t(img.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    putChunk(out, "IDAT", z.data.get(), zn);
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

bool writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!replaceFileAtomically(path, bytes.data(), bytes.size(), &error)) {
        log("cannot write '%s': %s", path.c_str(), error.c_str());
        return false;
    }
    Files::reportChange("write", path);
    return true;
}

bool writePNG(const std::string& path, const Image& img, int level) {
    const std::vector<uint8_t> bytes = encodePNG(img, level);
    if (bytes.empty()) {
        log("cannot encode PNG '%s' (%dx%d)", path.c_str(), img.width, img.height);
        return false;
    }
    return writeFileAtomic(path, bytes);
}

}  // namespace engine
