#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/core/Random.h"
#include "engine/render/Png.h"
#include "engine/render/PngDecode.h"
#include "engine/render/Texture.h"
#include "TestSupport.h"

using engine::Image;
using media_test::LogCapture;
using media_test::readBytes;
using media_test::TempDir;

namespace {

Image noise(int w, int h, uint64_t seed) {
    engine::Random rnd(seed);
    Image img{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (auto& b : img.rgba) b = uint8_t(rnd.next());
    return img;
}

// Flat colour with a soft vertical gradient and a few hard edges, like a game frame.
Image frameLike(int w, int h) {
    Image img{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            const bool box = x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2;
            p[0] = box ? 250 : uint8_t(40 + y * 100 / h);
            p[1] = box ? 20 : 120;
            p[2] = uint8_t(200 - x * 50 / w);
            p[3] = x == 0 ? 0 : 255;
        }
    }
    return img;
}

}  // namespace

// Every encoding gives back the very pixels, read by our own reader and by SDL_image's (zlib checks the
// stream's adler32, which the strip encoder puts together from its pieces' sums). The ISA-L encoder
// filters and deflates the rows a block at a time: blocks of one row, of rows that do not divide the
// height, of less than a row, of the whole strip, and strips of a few rows each put the seams in
// different places.
TEST(Png, EncodedPicturesDecodeToTheSamePixels) {
    TempDir dir;
    const std::pair<const char*, Image> pictures[] = {
        {"one pixel", Image{1, 1, {10, 20, 30, 40}}},
        {"random bytes, odd size", noise(97, 33, 3)},
        {"frame-like", frameLike(240, 320)},
        {"tall and thin", noise(1, 300, 4)},
        {"one row", noise(301, 1, 5)},
        {"frame-like, height not a multiple of a block", frameLike(200, 1003)},
    };
    using engine::Deflater;
    std::vector<engine::PngEncoding> encodings = {{Deflater::Libdeflate, 1, 1}, {Deflater::Libdeflate, 6, 1}};
    if (engine::hasIsal()) {
        for (int level = 0; level <= 3; ++level) encodings.push_back({Deflater::Isal, level, 1});
        for (int strips : {2, 3, 4, 16}) encodings.push_back({Deflater::Isal, 1, strips});
        // 801 bytes a row at 200 wide: 7 rows a block, a block smaller than a row, one row a block, and
        // every row of a strip in one block.
        for (std::size_t block : {std::size_t(7 * 801 + 100), std::size_t(100), std::size_t(1), SIZE_MAX}) {
            encodings.push_back({Deflater::Isal, 1, 1, block});
            encodings.push_back({Deflater::Isal, 0, 3, block});
        }
    }
    encodings.push_back(engine::defaultPngEncoding());
    for (const engine::PngEncoding& how : encodings) {
        for (const auto& [what, img] : pictures) {
            SCOPED_TRACE(std::string(what) + (how.deflater == Deflater::Isal ? " isa-l" : " libdeflate") +
                         " level " + std::to_string(how.level) + " strips " + std::to_string(how.strips) +
                         " block " + std::to_string(how.blockBytes));
            const std::string path = dir / "out.png";
            const std::vector<uint8_t> png = engine::encodePNG(img, how);
            ASSERT_FALSE(png.empty());
            ASSERT_TRUE(engine::writeFileAtomic(path, png));
            for (const auto& back : {engine::loadImageFile(path), engine::loadImageFileWithSdlImage(path)}) {
                ASSERT_TRUE(back);
                EXPECT_EQ(back->width, img.width);
                EXPECT_EQ(back->height, img.height);
                EXPECT_TRUE(back->rgba == img.rgba);
            }
        }
    }
}

// The same pixels give the same bytes, whatever the heap held before and however many encodes run at
// once: photos and screenshots of a replay are compared byte for byte. Before each encode the heap's
// free memory is filled with one byte (blocks of the sizes the encoder asks for, freed again, so its
// buffers are likely to be carved from them); four threads encode at once, each after its own fill.
TEST(Png, SamePixelsGiveTheSameBytes) {
    const std::pair<const char*, Image> pictures[] = {
        {"random bytes, odd size", noise(97, 33, 6)},
        {"frame-like, several blocks", frameLike(200, 1003)},
    };
    using engine::Deflater;
    std::vector<engine::PngEncoding> encodings = {{Deflater::Libdeflate, 1, 1}, {Deflater::Libdeflate, 6, 1}};
    if (engine::hasIsal()) {
        for (int level = 0; level <= 3; ++level) encodings.push_back({Deflater::Isal, level, 1});
        encodings.push_back({Deflater::Isal, 1, 3});
        encodings.push_back({Deflater::Isal, 1, 1, 7 * 801 + 100});
    }
    const auto dirtyHeap = [](int fill, uint64_t seed) {
        engine::Random rnd(seed);
        std::vector<void*> blocks;
        for (std::size_t size : {std::size_t(64), std::size_t(4096), std::size_t(70'000), std::size_t(140'000),
                                 std::size_t(300'000), std::size_t(900'000)}) {
            for (int copy = 0; copy < 2; ++copy) {
                auto* p = static_cast<uint8_t*>(std::malloc(size));
                if (!p) continue;
                if (fill >= 0) std::memset(p, fill, size);
                else for (std::size_t i = 0; i < size; ++i) p[i] = uint8_t(rnd.next());
                blocks.push_back(p);
            }
        }
        for (void* p : blocks) std::free(p);
    };
    for (const engine::PngEncoding& how : encodings) {
        for (const auto& [what, img] : pictures) {
            SCOPED_TRACE(std::string(what) + (how.deflater == Deflater::Isal ? " isa-l" : " libdeflate") +
                         " level " + std::to_string(how.level) + " strips " + std::to_string(how.strips));
            const std::vector<uint8_t> first = engine::encodePNG(img, how);
            ASSERT_FALSE(first.empty());
            const auto back = engine::decodePNG(first.data(), first.size());
            ASSERT_TRUE(back);
            EXPECT_TRUE(back->rgba == img.rgba);
            for (int fill : {0x00, 0xFF, -1}) {
                std::vector<std::vector<uint8_t>> out(4);
                std::vector<std::thread> threads;
                for (std::size_t t = 0; t < out.size(); ++t) {
                    threads.emplace_back([&, t] {
                        dirtyHeap(fill, t + 1);
                        out[t] = engine::encodePNG(img, how);
                    });
                }
                for (auto& t : threads) t.join();
                for (const auto& bytes : out) EXPECT_TRUE(bytes == first) << "heap filled with " << fill;
            }
        }
    }
}

TEST(Png, RefusesPicturesItCannotEncode) {
    const Image bad[] = {Image{}, Image{2, 2, std::vector<uint8_t>(15)}, Image{-1, 4, {}}};
    for (const Image& img : bad) EXPECT_TRUE(engine::encodePNG(img).empty());
    TempDir dir;
    LogCapture log;
    EXPECT_FALSE(engine::writePNG(dir / "x.png", Image{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
    EXPECT_TRUE(log.any("x.png"));
}

TEST(Png, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "level1.png";
    const std::vector<uint8_t> old(100, 7);
    ASSERT_TRUE(engine::writeFileAtomic(path, old));
    LogCapture log;
    {
        media_test::FileSizeLimit full(4096);
        EXPECT_FALSE(engine::writeFileAtomic(path, std::vector<uint8_t>(64 * 1024, 1)));
    }
    EXPECT_EQ(readBytes(path), std::string(100, char(7)));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"level1.png"}) << "no temporary file left behind";
    EXPECT_TRUE(log.any(path));

    EXPECT_FALSE(engine::writeFileAtomic(dir / "no/such/dir/a.png", old));
}

// The loader reads common PNGs with its own fast reader: it must agree with SDL_image on every picture
// of the generated pack (written by another encoder, with its own choice of row filters), and leave
// what it does not take, damaged or not, to SDL_image.
TEST(Png, FastReaderAgreesWithSdlImageAndRefusesDamage) {
    namespace fs = std::filesystem;
    const fs::path pack = fs::path(PEBBLE_DEFAULT_ASSETS) / "others";
    if (!fs::is_directory(pack)) GTEST_SKIP() << "no generated asset pack at " << pack;
    int compared = 0;
    for (const auto& e : fs::directory_iterator(pack)) {
        if (e.path().extension() != ".png") continue;
        SCOPED_TRACE(e.path().string());
        const auto fast = engine::loadImageFile(e.path().string());
        const auto general = engine::loadImageFileWithSdlImage(e.path().string());
        ASSERT_TRUE(fast && general);
        EXPECT_EQ(fast->width, general->width);
        EXPECT_EQ(fast->height, general->height);
        EXPECT_TRUE(fast->rgba == general->rgba);

        const std::string text = readBytes(e.path().string());
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        const std::vector<uint8_t> half(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
        EXPECT_FALSE(engine::decodePNG(half.data(), half.size()));
        std::vector<uint8_t> flipped = bytes;
        flipped[flipped.size() / 2] ^= 0x40;  // inside the image data: its chunk's CRC no longer matches
        EXPECT_FALSE(engine::decodePNG(flipped.data(), flipped.size()));
        ++compared;
    }
    EXPECT_GT(compared, 3);
}

// A picture's size read from the first bytes of its file, before anything is decoded; anything that is
// not a PNG's header gives none.
TEST(Png, SizeComesFromTheHeaderAlone) {
    TempDir dir;
    const std::string path = dir / "p.png";
    ASSERT_TRUE(engine::writePNG(path, frameLike(37, 21)));
    const std::string text = readBytes(path);
    const std::vector<uint8_t> bytes(text.begin(), text.begin() + long(engine::kPngHeaderBytes));
    const auto size = engine::pngSize(bytes.data(), bytes.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 37);
    EXPECT_EQ(size->height, 21);

    struct Case {
        const char* what;
        std::size_t at;  // byte changed (or the length cut to, for "short")
        uint8_t value;
    };
    const Case bad[] = {{"short", engine::kPngHeaderBytes - 1, 0}, {"signature", 1, 'Q'}, {"chunk length", 11, 14},
                        {"first chunk not IHDR", 12, 'i'}, {"zero width", 19, 0}, {"width over int", 16, 0x80}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = bytes;
        if (std::string_view(c.what) == "short") b.resize(c.at);
        else if (std::string_view(c.what) == "zero width") b[16] = b[17] = b[18] = b[19] = 0;
        else b[c.at] = c.value;
        EXPECT_FALSE(engine::pngSize(b.data(), b.size()));
    }
}
