#include "engine/render/Png.h"

#include <libdeflate.h>
#if PEBBLE_HAS_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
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

void setU32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t n) {
    putU32(out, uint32_t(n));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    putU32(out, uint32_t(libdeflate_crc32(0, out.data() + typeAt, n + 4)));
}

constexpr std::size_t kIdatType = 8 + 25 + 4;  // where the IDAT chunk's type starts

// The PNG up to the image data: signature, header, and the IDAT chunk's length (filled in by
// finishPNG) and type. The zlib stream is then appended. Laid out in a fixed array: appending the
// pieces to the vector one by one trips a false stringop-overflow warning of GCC 12 at -O3.
std::vector<uint8_t> startPNG(int width, int height, std::size_t expectedZlib) {
    std::array<uint8_t, kIdatType + 4> head{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    setU32(&head[8], 13);
    std::memcpy(&head[12], "IHDR", 4);
    setU32(&head[16], uint32_t(width));
    setU32(&head[20], uint32_t(height));
    constexpr uint8_t kKind[5] = {8, 6, 0, 0, 0};  // 8-bit RGBA, deflate, adaptive filtering, no interlace
    std::memcpy(&head[24], kKind, sizeof kKind);
    setU32(&head[29], uint32_t(libdeflate_crc32(0, &head[12], 17)));
    setU32(&head[33], 0);
    std::memcpy(&head[kIdatType], "IDAT", 4);
    std::vector<uint8_t> out;
    out.reserve(expectedZlib + 64);
    out.assign(head.begin(), head.end());
    return out;
}

// Closes the IDAT chunk around what was appended after startPNG, and ends the file.
void finishPNG(std::vector<uint8_t>& out) {
    const std::size_t n = out.size() - kIdatType - 4;
    setU32(out.data() + kIdatType - 4, uint32_t(n));
    putU32(out, uint32_t(libdeflate_crc32(0, out.data() + kIdatType, n + 4)));
    putChunk(out, "IEND", nullptr, 0);
}

// Every row gets the "up" filter (difference to the row above): one subtraction per byte, and the
// large flat and vertically smooth areas of a game frame turn into runs of zeros that deflate well.
// The buffers are fully overwritten, so they are not zero-filled first.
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

std::size_t rowBytes(const Image& img) { return std::size_t(img.width) * 4 + 1; }

// Filters rows [from, to) into dst, rowBytes() each. Sixteen bytes at a time: the compiler does not
// vectorise the plain loop at the optimisation level the engine is built with.
void filterRows(const Image& img, int from, int to, uint8_t* dst) {
    using Lanes = uint8_t __attribute__((vector_size(16)));
    const std::size_t stride = std::size_t(img.width) * 4;
    for (int y = from; y < to; ++y, dst += stride + 1) {
        const uint8_t* row = img.rgba.data() + stride * std::size_t(y);
        dst[0] = 2;  // filter type Up
        if (y == 0) {
            std::memcpy(dst + 1, row, stride);
            continue;
        }
        const uint8_t* prev = row - stride;
        std::size_t i = 0;
        for (; i + 16 <= stride; i += 16) {
            Lanes a, b;
            std::memcpy(&a, row + i, 16);
            std::memcpy(&b, prev + i, 16);
            a -= b;
            std::memcpy(dst + 1 + i, &a, 16);
        }
        for (; i < stride; ++i) dst[1 + i] = uint8_t(row[i] - prev[i]);
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// libdeflate compresses a whole buffer at once: every row is filtered first. False on failure.
bool deflateLibdeflate(const Image& img, int level, std::vector<uint8_t>& png) {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> comp(libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
    if (!comp) return false;
    const Bytes raw = uninitialised(rowBytes(img) * std::size_t(img.height));
    filterRows(img, 0, img.height, raw.data.get());
    const Bytes z = uninitialised(libdeflate_zlib_compress_bound(comp.get(), raw.size));
    const std::size_t n = libdeflate_zlib_compress(comp.get(), raw.data.get(), raw.size, z.data.get(), z.size);
    if (n == 0) return false;
    png.insert(png.end(), z.data.get(), z.data.get() + n);
    return true;
}

#if PEBBLE_HAS_ISAL
uint32_t levelBufSize(int level) {
    switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
    }
}

// Raw deflate of rows [from, to), appended to out; their adler32 goes into adler. The rows are filtered
// a block at a time into a buffer that stays in the cache while deflate reads it, so no filtered copy
// of the whole picture is made. A piece that is not the last ends on a byte boundary without a final
// block (a sync flush), so pieces laid end to end make one stream.
bool deflateIsal(const Image& img, int from, int to, int level, std::size_t blockBytes, bool last,
                 std::vector<uint8_t>& out, uint32_t& adler) {
    const auto s = std::make_unique<isal_zstream>();  // 80 KB: kept off the (helper thread's) stack
    isal_deflate_init(s.get());
    // Zero-filled: deflate reads parts of its hash tables there before it writes them (valgrind sees it).
    std::vector<uint8_t> levelBuf(levelBufSize(level));
    s->level = uint32_t(level);
    s->level_buf = levelBuf.empty() ? nullptr : levelBuf.data();
    s->level_buf_size = uint32_t(levelBuf.size());
    s->gzip_flag = IGZIP_DEFLATE;

    const std::size_t rowN = rowBytes(img);
    const int blockRows = int(std::clamp<std::size_t>(blockBytes / rowN, 1, std::size_t(to - from)));
    const Bytes block = uninitialised(rowN * std::size_t(blockRows));
    std::size_t used = out.size();
    for (int y = from; y < to; y += blockRows) {
        const int end = std::min(to, y + blockRows);
        const std::size_t n = rowN * std::size_t(end - y);
        filterRows(img, y, end, block.data.get());
        adler = isal_adler32(adler, block.data.get(), n);
        const bool final = end == to;
        s->next_in = block.data.get();
        s->avail_in = uint32_t(n);
        s->end_of_stream = final && last ? 1 : 0;
        s->flush = final && !last ? SYNC_FLUSH : NO_FLUSH;
        for (;;) {
            // The output grows as it fills: its new room is zero-filled once, never a worst-case bound.
            if (out.size() - used < 4096) out.resize(std::max(out.size() * 2, used + 64 * 1024));
            s->next_out = out.data() + used;
            s->avail_out = uint32_t(out.size() - used);
            const uint32_t inBefore = s->avail_in, outBefore = s->avail_out;
            if (isal_deflate(s.get()) != COMP_OK) return false;
            used = out.size() - s->avail_out;
            const bool done = !final                 ? s->avail_in == 0
                              : last                 ? s->internal_state.state == ZSTATE_END
                                                     : s->avail_in == 0 && s->avail_out > 0 &&
                                                           s->internal_state.state == ZSTATE_NEW_HDR;
            if (done) break;
            if (s->avail_in == inBefore && s->avail_out == outBefore) return false;  // no progress
        }
    }
    out.resize(used);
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

// The zlib stream of every row appended to png. With strips, each strip of rows is filtered and deflated
// on its own thread (the first on this one) and the pieces are appended in order.
bool zlibIsal(const Image& img, const PngEncoding& how, std::vector<uint8_t>& png) {
    const int level = std::clamp(how.level, 0, 3);
    const int strips = std::clamp(how.strips, 1, std::min(16, img.height));
    const std::size_t blockBytes = std::max<std::size_t>(how.blockBytes, 1);
    png.insert(png.end(), {0x78, 0x01});  // deflate, 32 KiB window, fastest
    const auto firstRow = [&](int i) { return int(int64_t(img.height) * i / strips); };
    std::vector<std::vector<uint8_t>> pieces(std::size_t(strips - 1));
    std::vector<uint32_t> sums(std::size_t(strips), 1);
    std::vector<char> ok(std::size_t(strips), 0);
    std::vector<std::thread> helpers;
    for (int i = 1; i < strips; ++i) {
        helpers.emplace_back([&, i] {
            const std::size_t k = std::size_t(i);
            ok[k] = deflateIsal(img, firstRow(i), firstRow(i + 1), level, blockBytes, i + 1 == strips,
                                pieces[k - 1], sums[k]);
        });
    }
    ok[0] = deflateIsal(img, 0, firstRow(1), level, blockBytes, strips == 1, png, sums[0]);
    for (auto& t : helpers) t.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    uint32_t adler = sums[0];
    for (int i = 1; i < strips; ++i) {
        const auto& piece = pieces[std::size_t(i - 1)];
        png.insert(png.end(), piece.begin(), piece.end());
        adler = adler32Combine(adler, sums[std::size_t(i)], rowBytes(img) * std::size_t(firstRow(i + 1) - firstRow(i)));
    }
    putU32(png, adler);
    return true;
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
    // A game frame deflates to a tenth or less of its filtered size; the output grows past that if needed.
    std::vector<uint8_t> png = startPNG(img.width, img.height, img.rgba.size() / 8);
    bool ok = false;
#if PEBBLE_HAS_ISAL
    if (how.deflater == Deflater::Isal) {
        ok = zlibIsal(img, how, png);
        if (!ok) png.resize(kIdatType + 4);
    }
#endif
    // libdeflate also stands in for a deflater the build lacks or that failed.
    if (!ok) ok = deflateLibdeflate(img, how.deflater == Deflater::Libdeflate ? how.level : 1, png);
    if (!ok) return {};
    finishPNG(png);
    return png;
}

std::vector<uint8_t> pngFromZlib(int width, int height, const std::vector<uint8_t>& zlibRows) {
    std::vector<uint8_t> out = startPNG(width, height, zlibRows.size());
    out.insert(out.end(), zlibRows.begin(), zlibRows.end());
    finishPNG(out);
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
