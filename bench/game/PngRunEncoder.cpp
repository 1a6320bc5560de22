#include "PngRunEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace benchgame {
namespace {

constexpr int kLitLenSymbols = 286, kEndOfBlock = 256, kMaxMatch = 258, kMinMatch = 3;
constexpr int kDistanceSymbols = 30;
constexpr std::size_t kPixel = 4;          // runs copy the pixel before
constexpr std::size_t kWindow = 32768;     // the farthest a deflate copy reaches
constexpr int kHashBits = 15, kMinFar = 16;  // far copies: one guess from a table of 4-byte groups

// Deflate's length codes: first length of each of the codes 257..285 and its extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Deflate's distance codes: first distance of each of the codes 0..29 and its extra bits.
constexpr int kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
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

// How many bytes from `i` on repeat the bytes `distance` before them (at most kMaxMatch).
std::size_t matchAt(const uint8_t* p, std::size_t i, std::size_t distance, std::size_t size) {
    const std::size_t limit = std::min(size - i, std::size_t(kMaxMatch));
    std::size_t run = 0;
    while (run + 8 <= limit) {
        uint64_t a, b;
        std::memcpy(&a, p + i + run, 8);
        std::memcpy(&b, p + i + run - distance, 8);
        if (const uint64_t diff = a ^ b) return run + std::size_t(__builtin_ctzll(diff) / 8);
        run += 8;
    }
    while (run < limit && p[i + run] == p[i + run - distance]) ++run;
    return run;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t n) {
    putU32(out, uint32_t(n));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    putU32(out, uint32_t(libdeflate_crc32(0, out.data() + typeAt, n + 4)));
}

// A literal byte (distance 0) or a copy of `length` bytes from `distance` back.
struct Token {
    uint16_t length;  // the byte itself for a literal
    uint16_t distance;
};

int distanceSymbol(int distance) {
    int c = 0;
    while (c + 1 < kDistanceSymbols && kDistanceBase[c + 1] <= distance) ++c;
    return c;
}

// Each position first tries a run (a copy of the pixel before: the flat and vertically smooth areas),
// then one guess at a far copy: the last position whose 4 bytes hashed alike (repeated shapes, such
// as a pattern of dots). No chains and no lazy matching: that is where general deflate spends its time.
std::vector<Token> tokenize(const std::vector<uint8_t>& stream) {
    const uint8_t* p = stream.data();
    const std::size_t size = stream.size();
    std::vector<Token> tokens;
    tokens.reserve(size / 4 + 16);
    std::vector<uint32_t> last(std::size_t(1) << kHashBits, UINT32_MAX);
    auto hash = [p](std::size_t i) {
        uint32_t v;
        std::memcpy(&v, p + i, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    for (std::size_t i = 0; i < size;) {
        if (i >= kPixel) {
            if (const std::size_t run = matchAt(p, i, kPixel, size); run >= kMinMatch) {
                tokens.push_back({uint16_t(run), uint16_t(kPixel)});
                i += run;
                continue;
            }
        }
        if (i + 4 <= size) {
            const uint32_t h = hash(i), seen = last[h];
            last[h] = uint32_t(i);
            if (seen != UINT32_MAX && i - seen <= kWindow) {
                if (const std::size_t len = matchAt(p, i, i - seen, size); len >= kMinFar) {
                    tokens.push_back({uint16_t(len), uint16_t(i - seen)});
                    i += len;
                    continue;
                }
            }
        }
        tokens.push_back({p[i++], 0});
    }
    return tokens;
}

// One dynamic-Huffman block of tokens [begin, end), its codes fitted to them.
void writeBlock(BitWriter& bits, const Token* begin, const Token* end, bool last) {
    const auto& lengths = lengthCodes();
    std::vector<uint64_t> freq(kLitLenSymbols, 0), distFreq(kDistanceSymbols, 0);
    for (const Token* t = begin; t != end; ++t) {
        if (t->distance == 0) {
            freq[t->length]++;
        } else {
            freq[lengths[t->length].symbol]++;
            distFreq[std::size_t(distanceSymbol(t->distance))]++;
        }
    }
    freq[kEndOfBlock] = 1;
    if (std::all_of(distFreq.begin(), distFreq.end(), [](uint64_t f) { return f == 0; })) distFreq[0] = 1;

    const auto litLen = codeLengths(freq, 15);
    const auto litCodes = canonicalCodes(litLen);
    const auto distLen = codeLengths(distFreq, 15);
    const auto distCodes = canonicalCodes(distLen);
    int hlit = kLitLenSymbols, hdist = kDistanceSymbols;
    while (hlit > 257 && litLen[std::size_t(hlit - 1)] == 0) --hlit;
    while (hdist > 1 && distLen[std::size_t(hdist - 1)] == 0) --hdist;
    std::vector<uint8_t> all(litLen.begin(), litLen.begin() + hlit);
    all.insert(all.end(), distLen.begin(), distLen.begin() + hdist);
    std::vector<uint64_t> clFreq(19, 0);
    for (uint8_t l : all) clFreq[l]++;
    const auto clLen = codeLengths(clFreq, 7);
    const auto clCodes = canonicalCodes(clLen);
    int hclen = 19;
    while (hclen > 4 && clLen[std::size_t(kCodeLengthOrder[hclen - 1])] == 0) --hclen;

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // dynamic Huffman codes
    bits.put(uint32_t(hlit - 257), 5);
    bits.put(uint32_t(hdist - 1), 5);
    bits.put(uint32_t(hclen - 4), 4);
    for (int k = 0; k < hclen; ++k) bits.put(clLen[std::size_t(kCodeLengthOrder[k])], 3);
    for (uint8_t l : all) bits.put(clCodes[l], clLen[l]);
    for (const Token* t = begin; t != end; ++t) {
        if (t->distance == 0) {
            bits.put(litCodes[t->length], litLen[t->length]);
            continue;
        }
        const LengthCode& lc = lengths[t->length];
        bits.put(litCodes[lc.symbol], litLen[lc.symbol]);
        if (lc.extraBits) bits.put(lc.extra, lc.extraBits);
        const int d = distanceSymbol(t->distance);
        bits.put(distCodes[std::size_t(d)], distLen[std::size_t(d)]);
        if (kDistanceExtra[d]) bits.put(uint32_t(t->distance - kDistanceBase[d]), kDistanceExtra[d]);
    }
    bits.put(litCodes[kEndOfBlock], litLen[kEndOfBlock]);
}

// The stream as deflate blocks of kBlockTokens tokens each (so the codes follow the picture's parts),
// in a zlib wrapper.
std::vector<uint8_t> deflateRuns(const std::vector<uint8_t>& stream) {
    constexpr std::size_t kBlockTokens = 1 << 13;
    const std::vector<Token> tokens = tokenize(stream);
    // Room for the worst case: every byte a literal of 15 bits, and the tables of every block.
    std::vector<uint8_t> out(2 + stream.size() * 2 + (tokens.size() / kBlockTokens + 1) * 1024);
    out[0] = 0x78;  // zlib: deflate, 32 KiB window
    out[1] = 0x01;
    BitWriter bits(out.data() + 2);
    for (std::size_t at = 0; at < tokens.size() || at == 0; at += kBlockTokens) {
        const std::size_t end = std::min(tokens.size(), at + kBlockTokens);
        writeBlock(bits, tokens.data() + at, tokens.data() + end, end == tokens.size());
    }
    out.resize(std::size_t(bits.finish() - out.data()));
    putU32(out, libdeflate_adler32(1, stream.data(), stream.size()));
    return out;
}

}  // namespace

std::vector<uint8_t> encodePNGRuns(const engine::Image& img) {
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != std::size_t(img.width) * std::size_t(img.height) * 4)
        return {};
    const std::size_t stride = std::size_t(img.width) * 4;
    std::vector<uint8_t> stream((stride + 1) * std::size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.rgba.data() + stride * std::size_t(y);
        uint8_t* dst = stream.data() + (stride + 1) * std::size_t(y);
        dst[0] = 2;  // up; the first row's "row above" is zeros, so it is stored as it is
        if (y == 0) {
            std::memcpy(dst + 1, row, stride);
        } else {
            const uint8_t* above = row - stride;
            for (std::size_t i = 0; i < stride; ++i) dst[1 + i] = uint8_t(row[i] - above[i]);
        }
    }
    const std::vector<uint8_t> z = deflateRuns(stream);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(z.size() + 64);
    std::vector<uint8_t> ihdr;
    putU32(ihdr, uint32_t(img.width));
    putU32(ihdr, uint32_t(img.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    putChunk(out, "IDAT", z.data(), z.size());
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace benchgame
