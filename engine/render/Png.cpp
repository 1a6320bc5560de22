#include "engine/render/Png.h"

#include <libdeflate.h>
#if PEBBLE_HAS_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <memory>
#include <thread>
#include <version>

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
Bytes uninitialised(std::size_t n) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return {std::make_unique_for_overwrite<uint8_t[]>(n), n};
#else
    // Standard libraries without make_unique_for_overwrite (emscripten's): the same default-initialised array.
    return {std::unique_ptr<uint8_t[]>(new uint8_t[n]), n};
#endif
}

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

// The zlib stream of the filtered rows; empty on failure.
std::vector<uint8_t> deflateLibdeflate(const Bytes& raw, int level) {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> comp(libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
    if (!comp) return {};
    std::vector<uint8_t> z(libdeflate_zlib_compress_bound(comp.get(), raw.size));
    z.resize(libdeflate_zlib_compress(comp.get(), raw.data.get(), raw.size, z.data(), z.size()));
    return z;
}

#if PEBBLE_HAS_ISAL
uint32_t level_buf_size(int level) {
    switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
    }
}

// Raw deflate of one piece. A piece that is not the last ends on a byte boundary without a final block
// (a sync flush), so pieces laid end to end make one stream.
bool isalPiece(const uint8_t* in, std::size_t n, int level, bool last, std::vector<uint8_t>& out) {
    isal_zstream s;
    isal_deflate_init(&s);
    std::vector<uint8_t> levelBuf(level_buf_size(level));
    s.level = uint32_t(level);
    s.level_buf = levelBuf.empty() ? nullptr : levelBuf.data();
    s.level_buf_size = uint32_t(levelBuf.size());
    s.gzip_flag = IGZIP_DEFLATE;
    s.end_of_stream = last ? 1 : 0;
    s.flush = last ? NO_FLUSH : SYNC_FLUSH;
    s.next_in = const_cast<uint8_t*>(in);
    s.avail_in = uint32_t(n);
    out.resize(n + n / 4 + 4096);  // level 0 writes fixed codes (up to 9 bits a byte) before it stores
    s.next_out = out.data();
    s.avail_out = uint32_t(out.size());
    // Level 0 may hand back before all is taken in; each call makes progress while there is room.
    for (int calls = 0;; ++calls) {
        if (calls == 64 || isal_deflate(&s) != COMP_OK || s.avail_out == 0) return false;
        const bool done = last ? s.internal_state.state == ZSTATE_END
                               : s.avail_in == 0 && s.internal_state.state == ZSTATE_NEW_HDR;
        if (done) break;
    }
    out.resize(out.size() - s.avail_out);
    return true;
}

// adler32 of A followed by B from their own sums and B's length.
uint32_t adler32Combine(uint32_t a, uint32_t b, std::size_t lenB) {
    constexpr uint32_t kBase = 65521;
    const uint64_t rem = lenB % kBase;
    const uint64_t a1 = a & 0xffff, a2 = a >> 16, b1 = b & 0xffff, b2 = b >> 16;
    const uint64_t s1 = (a1 + b1 + kBase - 1) % kBase;
    const uint64_t s2 = (a2 + b2 + rem * a1 + kBase - rem) % kBase;
    return uint32_t(s2 << 16 | s1);
}

std::vector<uint8_t> deflateIsal(const Bytes& raw, int level, int strips) {
    level = std::clamp(level, 0, 3);
    strips = std::clamp(strips, 1, 16);
    const std::size_t step = (raw.size + std::size_t(strips) - 1) / std::size_t(strips);
    std::vector<std::vector<uint8_t>> pieces(static_cast<std::size_t>(strips));
    std::vector<uint32_t> sums(static_cast<std::size_t>(strips));
    std::vector<char> ok(static_cast<std::size_t>(strips), 0);
    auto piece = [&](std::size_t i) {
        const std::size_t from = std::min(raw.size, i * step), n = std::min(step, raw.size - from);
        sums[i] = isal_adler32(1, raw.data.get() + from, n);
        ok[i] = isalPiece(raw.data.get() + from, n, level, i + 1 == pieces.size(), pieces[i]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < pieces.size(); ++i) helpers.emplace_back(piece, i);
    piece(0);
    for (auto& t : helpers) t.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return {};

    std::vector<uint8_t> z{0x78, 0x01};  // deflate, 32 KiB window, fastest
    uint32_t adler = 1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        z.insert(z.end(), pieces[i].begin(), pieces[i].end());
        const std::size_t from = std::min(raw.size, i * step);
        adler = adler32Combine(adler, sums[i], std::min(step, raw.size - from));
    }
    putU32(z, adler);
    return z;
}
#endif

}  // namespace

bool hasIsal() { return PEBBLE_HAS_ISAL != 0; }

PngEncoding defaultPngEncoding() {
    if (hasIsal()) return {Deflater::Isal, 1, 1};
    return {Deflater::Libdeflate, 1, 1};
}

std::vector<uint8_t> encodePNG(const Image& img, PngEncoding how) {
    if (img.width <= 0 || img.height <= 0 ||
        img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4) {
        return {};
    }
    const Bytes raw = filterRows(img);
    std::vector<uint8_t> z;
    if (how.deflater == Deflater::Libdeflate) z = deflateLibdeflate(raw, how.level);
#if PEBBLE_HAS_ISAL
    else z = deflateIsal(raw, how.level, how.strips);
#endif
    if (z.empty() && how.deflater != Deflater::Libdeflate) z = deflateLibdeflate(raw, 1);
    if (z.empty()) return {};

    return pngFromZlib(img.width, img.height, z);
}

std::vector<uint8_t> pngFromZlib(int width, int height, const std::vector<uint8_t>& zlibRows) {
    std::vector<uint8_t> out;
    out.reserve(zlibRows.size() + 64);
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> ihdr;
    putU32(ihdr, uint32_t(width));
    putU32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    putChunk(out, "IDAT", zlibRows.data(), zlibRows.size());
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

std::vector<uint8_t> encodePNG(const Image& img, int level) {
    return encodePNG(img, PngEncoding{Deflater::Libdeflate, level, 1});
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

bool writePNG(const std::string& path, const Image& img) {
    const std::vector<uint8_t> bytes = encodePNG(img);
    if (bytes.empty()) {
        log("cannot encode PNG '%s' (%dx%d)", path.c_str(), img.width, img.height);
        return false;
    }
    return writeFileAtomic(path, bytes);
}

}  // namespace engine
