#include "PngRunEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>

#include "engine/render/Png.h"

namespace benchgame {
namespace {

constexpr int kLitLenSymbols = 286, kEndOfBlock = 256, kMaxMatch = 258, kMinMatch = 3;
constexpr std::size_t kDistance = 4;  // a copy of the pixel before: distance code 3, no extra bits
constexpr int kDistanceSymbols = 4, kRunDistanceCode = 3;

// Deflate's length codes: first length of each of the codes 257..285 and its extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order in which the code-length code's own lengths are stored.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct LengthCode {
    uint16_t symbol = 0;
    uint8_t extraBits = 0;
    uint16_t extra = 0;
};

// The code of every match length 3..258 (258 has its own code, 285).
const std::array<LengthCode, kMaxMatch + 1>& lengthCodes() {
    static const auto table = [] {
        std::array<LengthCode, kMaxMatch + 1> t{};
        for (int c = 0; c < 28; ++c) {
            const int last = std::min(kLengthBase[c] + (1 << kLengthExtra[c]) - 1, kMaxMatch - 1);
            for (int len = kLengthBase[c]; len <= last; ++len)
                t[std::size_t(len)] = {uint16_t(257 + c), uint8_t(kLengthExtra[c]), uint16_t(len - kLengthBase[c])};
        }
        t[kMaxMatch] = {285, 0, 0};
        return t;
    }();
    return table;
}

// Huffman code lengths for the frequencies, none longer than maxBits; unused symbols get 0. When the
// tree comes out too deep the frequencies are flattened and it is built again.
std::vector<uint8_t> codeLengths(std::vector<uint64_t> freq, int maxBits) {
    std::vector<uint8_t> lengths(freq.size(), 0);
    for (;;) {
        std::vector<int> used;
        for (std::size_t s = 0; s < freq.size(); ++s)
            if (freq[s]) used.push_back(int(s));
        if (used.empty()) return lengths;
        if (used.size() == 1) {
            lengths[std::size_t(used[0])] = 1;
            return lengths;
        }
        std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[std::size_t(a)] < freq[std::size_t(b)]; });
        // Two queues: the sorted leaves, and the joined nodes, which come out in rising weight.
        const int m = int(used.size()), total = 2 * m - 1;
        std::vector<uint64_t> weight(static_cast<std::size_t>(total));
        std::vector<int> parent(std::size_t(total), -1);
        for (int k = 0; k < m; ++k) weight[std::size_t(k)] = freq[std::size_t(used[std::size_t(k)])];
        int leaf = 0, joined = m;
        auto lightest = [&](int next) {
            if (leaf < m && (joined >= next || weight[std::size_t(leaf)] <= weight[std::size_t(joined)])) return leaf++;
            return joined++;
        };
        for (int next = m; next < total; ++next) {
            const int a = lightest(next), b = lightest(next);
            weight[std::size_t(next)] = weight[std::size_t(a)] + weight[std::size_t(b)];
            parent[std::size_t(a)] = parent[std::size_t(b)] = next;
        }
        std::vector<int> depth(std::size_t(total), 0);
        for (int k = total - 2; k >= 0; --k) depth[std::size_t(k)] = depth[std::size_t(parent[std::size_t(k)])] + 1;
        if (*std::max_element(depth.begin(), depth.begin() + m) <= maxBits) {
            for (int k = 0; k < m; ++k) lengths[std::size_t(used[std::size_t(k)])] = uint8_t(depth[std::size_t(k)]);
            return lengths;
        }
        for (auto& f : freq)
            if (f) f = (f >> 1) | 1;
    }
}

// Canonical codes for the lengths, bit-reversed: deflate sends codes first bit first into a stream
// that is filled from the low bit.
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
    int count[16] = {};
    for (uint8_t l : lengths) count[l]++;
    count[0] = 0;
    int next[16] = {};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (!l) continue;
        const int code = next[l]++;
        int reversed = 0;
        for (int b = 0; b < l; ++b) reversed |= ((code >> b) & 1) << (l - 1 - b);
        codes[s] = uint16_t(reversed);
    }
    return codes;
}

// Fills a buffer made large enough beforehand, from the low bit of each byte up.
class BitWriter {
public:
    explicit BitWriter(uint8_t* at) : at_(at) {}
    void put(uint32_t bits, int count) {
        buffer_ |= uint64_t(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            for (int i = 0; i < 4; ++i) *at_++ = uint8_t(buffer_ >> (8 * i));
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }
    // Writes the last partial byte; returns the end of what was written.
    uint8_t* finish() {
        while (filled_ > 0) {
            *at_++ = uint8_t(buffer_);
            buffer_ >>= 8;
            filled_ -= 8;
        }
        return at_;
    }

private:
    uint8_t* at_;
    uint64_t buffer_ = 0;
    int filled_ = 0;
};

// How many bytes from `i` on repeat the bytes kDistance before them (at most kMaxMatch).
std::size_t runAt(const uint8_t* p, std::size_t i, std::size_t size) {
    const std::size_t limit = std::min(size - i, std::size_t(kMaxMatch));
    std::size_t run = 0;
    while (run + 8 <= limit) {
        uint64_t a, b;
        std::memcpy(&a, p + i + run, 8);
        std::memcpy(&b, p + i + run - kDistance, 8);
        if (const uint64_t diff = a ^ b) return run + std::size_t(__builtin_ctzll(diff) / 8);
        run += 8;
    }
    while (run < limit && p[i + run] == p[i + run - kDistance]) ++run;
    return run;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Tokens: a literal byte (< 256), or 256 + the length of a copy from kDistance back.
std::vector<uint16_t> tokenize(const uint8_t* p, std::size_t size) {
    std::vector<uint16_t> tokens;
    tokens.reserve(size / 4 + 16);
    for (std::size_t i = 0; i < size;) {
        if (i >= kDistance) {
            if (const std::size_t run = runAt(p, i, size); run >= kMinMatch) {
                tokens.push_back(uint16_t(256 + run));
                i += run;
                continue;
            }
        }
        tokens.push_back(p[i++]);
    }
    return tokens;
}

// One dynamic-Huffman block of tokens [begin, end), its codes fitted to them.
void writeBlock(BitWriter& bits, const uint16_t* begin, const uint16_t* end, bool last) {
    const auto& lengths = lengthCodes();
    std::vector<uint64_t> freq(kLitLenSymbols, 0);
    for (const uint16_t* t = begin; t != end; ++t) freq[*t < 256 ? *t : lengths[std::size_t(*t - 256)].symbol]++;
    freq[kEndOfBlock] = 1;

    const auto litLen = codeLengths(freq, 15);
    const auto litCodes = canonicalCodes(litLen);
    int hlit = kLitLenSymbols;
    while (hlit > 257 && litLen[std::size_t(hlit - 1)] == 0) --hlit;
    // One distance code in use, of one bit (code 0).
    std::vector<uint8_t> all(litLen.begin(), litLen.begin() + hlit);
    for (int d = 0; d < kDistanceSymbols; ++d) all.push_back(d == kRunDistanceCode ? 1 : 0);
    std::vector<uint64_t> clFreq(19, 0);
    for (uint8_t l : all) clFreq[l]++;
    const auto clLen = codeLengths(clFreq, 7);
    const auto clCodes = canonicalCodes(clLen);
    int hclen = 19;
    while (hclen > 4 && clLen[std::size_t(kCodeLengthOrder[hclen - 1])] == 0) --hclen;

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // dynamic Huffman codes
    bits.put(uint32_t(hlit - 257), 5);
    bits.put(uint32_t(kDistanceSymbols - 1), 5);
    bits.put(uint32_t(hclen - 4), 4);
    for (int k = 0; k < hclen; ++k) bits.put(clLen[std::size_t(kCodeLengthOrder[k])], 3);
    for (uint8_t l : all) bits.put(clCodes[l], clLen[l]);
    for (const uint16_t* t = begin; t != end; ++t) {
        if (*t < 256) {
            bits.put(litCodes[*t], litLen[*t]);
            continue;
        }
        const LengthCode& lc = lengths[std::size_t(*t - 256)];
        bits.put(litCodes[lc.symbol], litLen[lc.symbol]);
        if (lc.extraBits) bits.put(lc.extra, lc.extraBits);
        bits.put(0, 1);  // distance code 3: the only one, its code is a single 0 bit
    }
    bits.put(litCodes[kEndOfBlock], litLen[kEndOfBlock]);
}

// The stream as deflate blocks of kBlockTokens tokens each (so the codes follow the picture's parts),
// in a zlib wrapper.
std::vector<uint8_t> deflateRuns(const uint8_t* stream, std::size_t size) {
    constexpr std::size_t kBlockTokens = 1 << 15;
    const std::vector<uint16_t> tokens = tokenize(stream, size);
    // Room for the worst case (every byte a literal of 15 bits, and the tables of every block), left
    // uninitialised: clearing megabytes that are about to be written cost a fifth of the time.
    const std::size_t room = 2 + size * 2 + (tokens.size() / kBlockTokens + 1) * 1024;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(room);
    buffer[0] = 0x78;  // zlib: deflate, 32 KiB window
    buffer[1] = 0x01;
    BitWriter bits(buffer.get() + 2);
    for (std::size_t at = 0; at < tokens.size() || at == 0; at += kBlockTokens) {
        const std::size_t end = std::min(tokens.size(), at + kBlockTokens);
        writeBlock(bits, tokens.data() + at, tokens.data() + end, end == tokens.size());
    }
    std::vector<uint8_t> out(buffer.get(), bits.finish());
    putU32(out, libdeflate_adler32(1, stream, size));
    return out;
}

}  // namespace

std::vector<uint8_t> encodePNGRuns(const engine::Image& img) {
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4)
        return {};
    const std::size_t stride = std::size_t(img.width) * 4;
    const std::size_t size = (stride + 1) * std::size_t(img.height);
    const auto stream = std::make_unique_for_overwrite<uint8_t[]>(size);  // every byte is written below
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.rgba.data() + stride * std::size_t(y);
        uint8_t* dst = stream.get() + (stride + 1) * std::size_t(y);
        dst[0] = 2;  // up; the first row's "row above" is zeros, so it is stored as it is
        if (y == 0) {
            std::memcpy(dst + 1, row, stride);
        } else {
            const uint8_t* above = row - stride;
            for (std::size_t i = 0; i < stride; ++i) dst[1 + i] = uint8_t(row[i] - above[i]);
        }
    }
    return engine::pngFromZlib(img.width, img.height, deflateRuns(stream.get(), size));
}

}  // namespace benchgame
