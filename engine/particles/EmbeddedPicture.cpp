/*
 * Turns the base64 text of a picture into an Image: text to bytes, gzip unpacking when the bytes
 * start like gzip, then image decoding. A failed step ends the chain with an empty result.
 */
#include "engine/particles/EmbeddedPicture.h"

#include <libdeflate.h>

#include <memory>

namespace engine {
namespace {

constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;  // far above any particle picture

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Whitespace (editors wrap the text) is skipped; '=' ends the data.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') break;
        const int v = base64Value(c);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        // A byte comes out as soon as 8 bits are there: "TW" is 19 then 22, acc is 1238 with 12
        // bits, so 1238 >> 4 = 77 goes out and 4 bits wait. The cast cuts off older bits, and
        // fewer than 8 left at the end are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// gzip data is unpacked (its last four bytes give the unpacked size); anything else is taken as is.
std::optional<std::vector<uint8_t>> gunzipIfNeeded(std::vector<uint8_t> data) {
    // 18 bytes is the smallest gzip file, a 10-byte header and an 8-byte trailer, so the trailer
    // reads below stay in bounds.
    if (data.size() < 18 || data[0] != 0x1f || data[1] != 0x8b) return data;
    const std::size_t n = std::size_t(data[data.size() - 4]) | std::size_t(data[data.size() - 3]) << 8 |
                          std::size_t(data[data.size() - 2]) << 16 | std::size_t(data[data.size() - 1]) << 24;
    // The size comes from the data itself, so it is checked before that much memory is allocated.
    if (n == 0 || n > kMaxPictureBytes) return std::nullopt;
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    if (!d) return std::nullopt;
    std::vector<uint8_t> out(n);
    std::size_t got = 0;
    if (libdeflate_gzip_decompress(d.get(), data.data(), data.size(), out.data(), n, &got) != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    out.resize(got);
    return out;
}

}  // namespace

std::optional<Image> decodeEmbeddedPicture(std::string_view base64) {
    auto bytes = decodeBase64(base64);
    if (!bytes) return std::nullopt;
    auto picture = gunzipIfNeeded(std::move(*bytes));
    if (!picture) return std::nullopt;
    return loadImageBytes(*picture);
}

}  // namespace engine
