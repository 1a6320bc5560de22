// Files that are not what they claim: special files where a settings file, a picture, a sound or a
// description should be, and pictures whose header asks for more than the loader takes. Each case runs
// in a child process under an alarm and an address-space limit, so a hang or a flood shows as a failed
// case instead of a stuck or killed test run.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/particles/Emitter.h"
#include "engine/platform/Engine.h"
#include "engine/render/Atlas.h"
#include "engine/render/PictureHeader.h"
#include "engine/render/Png.h"
#include "engine/render/TextureStore.h"
#include "engine/storage/Files.h"
#include "engine/storage/Settings.h"
#include "RenderSupport.h"
#include "TestSupport.h"

using namespace std::string_literals;
using engine::Files;
using media_test::LogCapture;
using media_test::runInChild;
using media_test::TempDir;
using media_test::writeBytes;

namespace {

constexpr unsigned kSecondsAllowed = 20;           // a hang, not a speed limit
constexpr rlim_t kAddressSpace = rlim_t(2) << 30;  // the flood of a device ends here
// The address-space limit stops a read without end; this lower limit on the child's peak also
// fails a case that gives the right answer after taking far too much, say 1 GiB read before giving
// up.
constexpr long kPeakAllowedKiB = 512 * 1024;

// Something that is not a regular file, made at path.
struct Special {
    const char* what;
    std::function<void(const std::string& path)> make;
};
// Each defeats a plain open-and-read in its own way: opening a FIFO to read blocks until a writer
// comes, the two devices never reach an end of file, and a directory can be opened but not read as
// a file.
const Special kSpecials[] = {
    {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
    {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    {"link to /dev/urandom", [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); }},
    {"directory", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); }},
};

struct Game {
    // Declaration order matters: files is built before the store that is handed it, and the store
    // before the atlases that use it. Destruction runs the other way, so the directory goes last.
    TempDir dir;
    Files files;
    engine::TextureStore textures{files};
    engine::AtlasCache atlases{files, textures};
    Game() {
        files.setAssetRoot(dir / "assets");
        files.setWritableDir(dir / "data");
        std::filesystem::create_directories(dir / "assets/others");
    }
};

// A reader of one kind of file the game opens: it is handed the asset path of a special file and
// returns whether it fell back safely, with a log line naming the file.
struct Reader {
    const char* what;
    const char* path;  // in the assets, or the settings file in the data dir
    // The lambdas repeat the path of their own row, so the two change together. They run in the
    // child, where returning false counts as a failed case just like a hang.
    std::function<bool(Game&, const LogCapture&)> read;
};
const Reader kReaders[] = {
    {"settings file", "../data/settings.txt",
     [](Game& g, const LogCapture& log) {
         engine::Settings s;
         s.open(g.files.writablePath() + "settings.txt");
         return s.getInt("level", -1) == -1 && log.any("settings.txt");
     }},
    {"picture", "others/a.png",
     [](Game& g, const LogCapture& log) { return g.textures.get("others/a.png")->isPlaceholder() && log.any("a.png"); }},
    {"atlas description", "others/frames.plist",
     [](Game& g, const LogCapture& log) { return !g.atlases.addFramesFromFile("others/frames.plist") && log.any("frames.plist"); }},
    {"music", "others/tune.mp3",
     [](Game& g, const LogCapture& log) {
         engine::Audio audio(g.files);
         if (!audio.open()) return false;
         audio.playMusic("others/tune.mp3", true);
         return log.any("tune.mp3");
     }},
    {"sound", "others/pop.wav",
     [](Game& g, const LogCapture& log) {
         engine::Audio audio(g.files);
         if (!audio.open()) return false;
         audio.playEffect("others/pop.wav");
         return log.any("pop.wav");
     }},
};

}  // namespace

// Crosses the five readers with the four special files, 20 children in all. The audio driver is
// set in the parent before the loop because a child inherits the environment; SDL's dummy driver
// needs no sound device.
TEST(HostileFiles, SpecialFilesAreNeverReadAsContent) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const Reader& reader : kReaders) {
        for (const Special& special : kSpecials) {
            SCOPED_TRACE(std::string(special.what) + " as the " + reader.what);
            const auto run = runInChild(
                [&] {
                    Game g;
                    special.make(g.dir / ("assets/" + std::string(reader.path)));
                    // Starts after the setup, so a line logged while building Game cannot pass for
                    // the reader's own.
                    LogCapture log;
                    return reader.read(g, log);
                },
                kSecondsAllowed, kAddressSpace);
            EXPECT_TRUE(run.finished) << "hung, crashed or did not fall back with a log line (" << run.seconds << " s)";
            EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
        }
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(HostileFiles, ReadsStopAtTheirCap) {
    TempDir dir;
    writeBytes(dir / "big", std::string(5000, 'x'));
    writeBytes(dir / "small", "12345");
    std::string why;
    // The cap counts bytes and is inclusive: 5000 bytes against a cap of 4999 are refused whole,
    // not cut short, while a cap of 5000 takes them all. The reason for the refusal goes to why.
    EXPECT_FALSE(Files::readFile(dir / "big", 4999, &why));
    EXPECT_NE(why.find("larger than"), std::string::npos);
    EXPECT_EQ(Files::readFile(dir / "big", 5000).value_or("").size(), 5000u);
    EXPECT_EQ(Files::readFile(dir / "small", 5), "12345");
    EXPECT_EQ(Files::readFile(dir / "empty-none", 5), std::nullopt);
}

namespace {

// Most significant byte first, as PNG stores its numbers: be32(258) gives 00 00 01 02. The braces
// make a string of exactly four chars, zeros included.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }

std::string zlib(const std::string& raw) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::string out(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

std::string chunk(const std::string& type, const std::string& body) {
    const std::string typed = type + body;
    // The length counts the body alone, while the CRC covers type and body: an empty IEND has
    // length 0 and the CRC of its four letters.
    return be32(uint32_t(body.size())) + typed + be32(uint32_t(libdeflate_crc32(0, typed.data(), typed.size())));
}

// A PNG of the given header whose image data is `raw` (filter bytes included) compressed.
std::string png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, const std::string& raw, const std::string& extra = {}) {
    // 13 bytes: two sizes of four, then depth, colour type, and zeros for compression, filter
    // method and interlace. This helper therefore makes only pictures that are not interlaced.
    const std::string ihdr = be32(w) + be32(h) + std::string{char(depth), char(colour), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + extra + chunk("IDAT", zlib(raw)) + chunk("IEND", "");
}

std::string bmpHeader(int32_t w, int32_t h) {
    // The info block is 40 bytes, so the pixels start at 14 + 40 = 54. A negative height, which in
    // a BMP means rows stored top to bottom, keeps its bit pattern through the cast to uint32_t.
    const std::string info = le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(24) + le32(0) +
                             le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return "BM" + le32(uint32_t(14 + info.size())) + le32(0) + le32(uint32_t(14 + info.size())) + info;
}

// A 2 x 2 24-bit BMP: bottom row first, rows padded to four bytes, pixels stored blue-green-red.
std::string bmp2x2() {
    const std::string rows = std::string("\x00\x00\xff" "\x00\xff\x00" "\x00\x00", 8) +  // red, green
                             std::string("\xff\x00\x00" "\xff\xff\xff" "\x00\x00", 8);   // blue, white
    std::string b = bmpHeader(2, 2) + rows;
    // bmpHeader counts only itself in the file size at offset 2; with two rows of 8 bytes the true
    // size is 54 + 16 = 70.
    b.replace(2, 4, le32(uint32_t(b.size())));
    return b;
}

std::string jpegHeader(uint16_t w, uint16_t h) {
    // Start marker, JFIF block, frame header and end marker, with no tables or scan: enough to
    // announce a size, nothing to decode. The frame header holds the height before the width. The
    // lengths are spelled out because the literals contain zero bytes.
    return std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
           std::string("\xff\xc0\x00\x11\x08", 5) + char(h >> 8) + char(h) + char(w >> 8) + char(w) +
           std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10) + std::string("\xff\xd9", 2);
}

std::string tiffHeader(uint32_t w, uint32_t h) {
    // One 12-byte directory entry: tag, type 4 (a 32-bit number), count 1, and the value itself in
    // place of an offset. Tags 256 and 257 are width and height, and the directory starts at byte
    // 8, right behind the file header.
    auto entry = [](uint16_t tag, uint32_t v) { return le16(tag) + le16(4) + le32(1) + le32(v); };
    return std::string("II*\0", 4) + le32(8) + le16(2) + entry(256, w) + entry(257, h) + le32(0);
}

// A TIFF whose directory names each size twice: libtiff takes the first.
std::string tiffWithTwoSizes(uint32_t first, uint32_t second) {
    auto entry = [](uint16_t tag, uint32_t v) { return le16(tag) + le16(4) + le32(1) + le32(v); };
    return std::string("II*\0", 4) + le32(8) + le16(4) + entry(256, first) + entry(256, second) +
           entry(257, first) + entry(257, second) + le32(0);
}

std::string jpegFrame(uint8_t marker, uint16_t w, uint16_t h) {
    return std::string("\xff", 1) + char(marker) + std::string("\x00\x11\x08", 3) + char(h >> 8) + char(h) +
           char(w >> 8) + char(w) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
}

// A stuffed zero (0xFF 0x00) before the frame: libjpeg skips it and the two bytes after it, and reads
// the true frame of w x h; a reader that takes 0xFF 0x00 for a marker with a length jumps past that
// frame into a comment holding a small one.
std::string jpegWithStuffedZero(uint16_t w, uint16_t h) {
    const std::string trueFrame = jpegFrame(0xC0, w, h);
    const std::string smallFrame = jpegFrame(0xC0, 2, 2);
    const std::string comment = std::string("\xff\xfe", 2) + char(0) + char(2 + smallFrame.size()) + smallFrame;
    const uint16_t skip = uint16_t(2 + trueFrame.size() + 4);  // what a length read at the stuffed zero skips
    return std::string("\xff\xd8\xff\x00", 4) + char(skip >> 8) + char(skip) + trueFrame + comment +
           std::string("\xff\xd9", 2);
}

// A progressive JPEG with `scans` empty scans: each is a pass of the decoder over the whole picture.
std::string jpegWithScans(uint16_t w, uint16_t h, int scans) {
    std::string out = std::string("\xff\xd8", 2) + jpegFrame(0xC2, w, h);
    const std::string scan("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10);
    for (int i = 0; i < scans; ++i) out += scan;
    return out + std::string("\xff\xd9", 2);
}

struct PictureCase {
    const char* what;
    std::string bytes;
    bool loads;          // false: the placeholder
    const char* logged;  // a log line holding this, besides the store's own "cannot load" line
};

}  // namespace

TEST(HostileFiles, PicturesAreSizedFromTheirHeaderBeforeDecoding) {
    // Inflates to 64 MiB; a 1 x 1 picture needs 2 or 5 bytes of it.
    const std::string flood(64 << 20, '\0');
    const std::string grey2x2 = std::string("\x00\x10\x20\x00\x30\x40", 6);
    const PictureCase cases[] = {
        {"grey PNG", png(2, 2, 8, 0, grey2x2), true, nullptr},
        {"grey PNG with more data than its size needs", png(2, 2, 8, 0, grey2x2 + std::string(64, '\0')), false,
         "image data"},
        {"1 x 1 grey PNG inflating to 64 MiB", png(1, 1, 8, 0, flood), false, "image data"},
        {"1 x 1 RGBA PNG inflating to 64 MiB", png(1, 1, 8, 6, flood), false, "image data"},
        {"1 x 1 palette PNG inflating to 64 MiB", png(1, 1, 8, 3, flood, chunk("PLTE", "\xff\x00\x00")), false,
         "image data"},
        {"PNG of 20000 x 20000", png(20000, 20000, 8, 6, std::string(4, '\0')), false, "20000 x 20000"},
        {"BMP", bmp2x2(), true, nullptr},
        {"BMP of 20000 x 20000", bmpHeader(20000, 20000) + std::string(64, '\0'), false, "20000 x 20000"},
        {"top-down BMP of 9000 x 10", bmpHeader(9000, -10) + std::string(64, '\0'), false, "9000 x 10"},
        {"JPEG of 20000 x 20000", jpegHeader(20000, 20000), false, "20000 x 20000"},
        {"TIFF of 20000 x 20000", tiffHeader(20000, 20000), false, "20000 x 20000"},
        {"TIFF naming 20000 x 20000 first and 2 x 2 last", tiffWithTwoSizes(20000, 2), false, "20000 x 20000"},
        {"JPEG of 20000 x 20000 behind a stuffed zero", jpegWithStuffedZero(20000, 20000), false, "20000 x 20000"},
        {"progressive JPEG of 4096 x 4096 with 100000 scans", jpegWithScans(4096, 4096, 100000), false,
         "100000 scans"},
        {"JPEG with a frame type libjpeg refuses", "\xff\xd8"s + jpegFrame(0xC3, 20000, 20000) + "\xff\xd9"s, false,
         nullptr},
        {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02L\x01\x00;"s, false,
         nullptr},
        {"GIF of 20000 x 20000", "GIF89a\x20\x4e\x20\x4e\x00\x00\x00"s, false, nullptr},
        {"SVG of 20000 x 20000",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\"><rect width=\"20000\" "
         "height=\"20000\" fill=\"red\"/></svg>",
         false, nullptr},
        {"PNM of 20000 x 20000", "P6\n20000 20000\n255\n" + std::string(64, '\0'), false, nullptr},
        {"XPM", "/* XPM */\nstatic char *x[] = {\"20000 20000 1 1\", \". c #ff0000\"};\n", false, nullptr},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runInChild(
            [&] {
                Game g;
                writeBytes(g.dir / "assets/others/p.png", c.bytes);
                LogCapture log;
                const auto tex = g.textures.get("others/p.png");
                if (tex->isPlaceholder() == c.loads) return false;
                if (c.loads && (tex->width() != 2 || tex->height() != 2)) return false;
                return !c.logged || log.any(c.logged);
            },
            kSecondsAllowed, kAddressSpace);
        media_test::printCost(c.what, run);
        EXPECT_TRUE(run.finished) << (c.loads ? "not loaded" : "not refused") << (c.logged ? " with a log line" : "");
        EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
    }
}

TEST(HostileFiles, PngDataCheckFollowsTheHeader) {
    // Rows of filter byte + pixels for each colour type and depth, interlaced or not.
    struct Case {
        const char* what;
        uint32_t w, h;
        uint8_t depth, colour, interlace;
        std::size_t rawBytes;
    };
    // rawBytes is rows x (1 filter byte + pixel bytes), with the pixels of a row rounded up to
    // whole bytes: nine 1-bit pixels take 2, five 4-bit ones take 3. The interlaced 3 x 3 adds up
    // to 5 + 5 + 9 + 10 + 13 = 42, as each pass has its own rows and filter bytes.
    const Case cases[] = {
        {"grey 1-bit, 9 wide", 9, 2, 1, 0, 0, 2 * (1 + 2)},
        {"grey 16-bit", 3, 2, 16, 0, 0, 2 * (1 + 6)},
        {"palette 4-bit", 5, 1, 4, 3, 0, 1 + 3},
        {"grey-alpha 8-bit", 2, 2, 8, 4, 0, 2 * (1 + 4)},
        {"RGB 16-bit", 1, 1, 16, 2, 0, 1 + 6},
        // Passes 1, 4, 5, 6, 7 hold 1, 1, 2 x 1, 1 x 2, 3 x 1 pixels; passes 2 and 3 are empty.
        {"RGBA 8-bit interlaced 3 x 3", 3, 3, 8, 6, 1, (1 + 4) + (1 + 4) + (1 + 8) + 2 * (1 + 4) + (1 + 12)},
        {"grey 8-bit interlaced 1 x 1", 1, 1, 8, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put together here because png() fixes interlace at 0. No PLTE is added for the palette
        // case, so the check has to judge the amount of data without one.
        std::string ihdr = be32(c.w) + be32(c.h) + std::string{char(c.depth), char(c.colour), 0, 0, char(c.interlace)};
        auto file = [&](std::size_t n) {
            const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                                      chunk("IDAT", zlib(std::string(n, '\0'))) + chunk("IEND", "");
            return engine::pngDataMatchesHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        };
        EXPECT_TRUE(file(c.rawBytes));
        EXPECT_FALSE(file(c.rawBytes - 1));
        EXPECT_FALSE(file(c.rawBytes + 1));
    }
}

namespace {

std::string atlasOf(int frames, const std::function<std::string(int)>& rectOf, bool rotated) {
    std::string body = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (int i = 0; i < frames; ++i) {
        body += "<key>f" + std::to_string(i) + "</key><dict><key>frame</key><string>" + rectOf(i) +
                "</string><key>rotated</key>" + (rotated ? "<true/>" : "<false/>") + "</dict>";
    }
    return body + "</dict><key>metadata</key><dict><key>textureFileName</key><string>sheet.png</string></dict></dict></plist>";
}

struct DescriptionCase {
    const char* what;
    std::string atlas;
    int sheetW, sheetH;
    bool loads;
    const char* logged;
    // Checked on the loaded frames: true when the frames are what the case wants.
    std::function<bool(const engine::AtlasCache&)> frames;
};

std::string rect(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) + "}}";
}

}  // namespace

TEST(HostileFiles, DescriptionsCostBoundedMemory) {
    auto sameCopy = [](const engine::AtlasCache& a) {
        // Compares the pointers, since separate upright copies would be 2000 x 256 x 256 x 4 bytes
        // = 500 MiB, too close to the peak limit for that check alone to tell.
        return a.frame("f0")->texture == a.frame("f1999")->texture && !a.frame("f1999")->texture->isPlaceholder();
    };
    auto placeholderPast = [](int n) {
        return [n](const engine::AtlasCache& a) {
            return !a.frame("f0")->texture->isPlaceholder() && a.frame("f" + std::to_string(n))->texture->isPlaceholder();
        };
    };
    // i % 1537 keeps x between 0 and 1536, and 1536 + 512 = 2048 is just the sheet's width. 64
    // copies are 64 x 512 x 512 x 4 bytes = 64 MiB. The trailing spaces of the last case leave the
    // XML well formed, so its size is the only reason to refuse it.
    const DescriptionCase cases[] = {
        {"2000 turned frames of one rectangle", atlasOf(2000, [](int) { return rect(0, 0, 256, 256); }, true), 256, 256,
         true, nullptr, sameCopy},
        // 512 x 512 each: 64 copies fill the upright budget, the rest show the placeholder.
        {"2000 turned frames of as many rectangles", atlasOf(2000, [](int i) { return rect(i % 1537, 0, 512, 512); }, true),
         2048, 512, true, "pixels upright", placeholderPast(1999)},
        {"4096 frames", atlasOf(4096, [](int) { return rect(0, 0, 4, 4); }, false), 8, 8, true, nullptr,
         [](const engine::AtlasCache& a) { return a.frame("f4095").has_value(); }},
        {"4097 frames", atlasOf(4097, [](int) { return rect(0, 0, 4, 4); }, false), 8, 8, false, "4096 frames", nullptr},
        {"description of 5 MiB", atlasOf(1, [](int) { return rect(0, 0, 4, 4); }, false) + std::string(5 << 20, ' '), 8,
         8, false, "larger than", nullptr},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runInChild(
            [&] {
                Game g;
                writeBytes(g.dir / "assets/others/frames.plist", c.atlas);
                engine::Image sheet{c.sheetW, c.sheetH, std::vector<uint8_t>(std::size_t(c.sheetW) * c.sheetH * 4, 200)};
                if (!engine::writePNG(g.dir / "assets/others/sheet.png", sheet)) return false;
                LogCapture log;
                if (g.atlases.addFramesFromFile("others/frames.plist") != c.loads) return false;
                if (c.logged && !log.any(c.logged)) return false;
                return !c.frames || c.frames(g.atlases);
            },
            kSecondsAllowed, kAddressSpace);
        EXPECT_TRUE(run.finished) << "wrong outcome, hung or ran out of memory";
        EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
    }
}

namespace {

// A WAV of `seconds` of 8-bit mono silence at `rate` samples a second.
std::string wav(int rate, double seconds) {
    const uint32_t n = uint32_t(rate * seconds);
    return "RIFF" + le32(36 + n) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(uint32_t(rate)) +
           le32(uint32_t(rate)) + le16(1) + le16(8) + "data" + le32(n) + std::string(n, '\x80');
}

}  // namespace

// An effect is decoded whole: what it may cost follows from how long it plays, not from its file.
TEST(HostileFiles, SoundEffectsAreBoundedByHowLongTheyPlay) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"a second at 22 kHz", wav(22050, 1), true},
        // 16 MB at 1000 samples a second: 4.7 hours, 3 GB once decoded for the mixer.
        {"16 MB of 4.7 hours at 1 kHz", wav(1000, 16.0e6 / 1000), false},
        {"11 s at 8 kHz", wav(8000, 11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runInChild(
            [&] {
                Game g;
                writeBytes(g.dir / "assets/others/pop.wav", c.bytes);
                engine::Audio audio(g.files);
                if (!audio.open()) return false;
                LogCapture log;
                audio.playEffect("others/pop.wav");
                const bool refused = log.any("longer than");
                return refused != c.loads && (c.loads ? !log.any("cannot load") : log.any("pop.wav"));
            },
            kSecondsAllowed, kAddressSpace);
        media_test::printCost(std::string("sound effect: ") + c.what, run);
        EXPECT_TRUE(run.finished) << (c.loads ? "not loaded" : "not refused with a log line") << " (" << run.seconds
                                  << " s)";
        EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

// SDL's software renderer turns a copy through temporary surfaces of its whole size; particles of any
// size in a description cost no more than the target they are drawn on.
TEST(HostileFiles, TurnedParticlesCostAtMostTheirTarget) {
    const std::pair<const char*, const char*> cases[] = {
        {"20 turned particles of 4000 points", "4000"},
        {"20 turned particles of 20000 points", "20000"},
        {"20 turned particles of 1e9 points", "1e9"},
    };
    for (const auto& [what, size] : cases) {
        SCOPED_TRACE(what);
        const auto run = runInChild(
            [size = std::string(size)] {
                TempDir dir;
                engine::Engine eng{{960, 1280}};
                eng.files.setAssetRoot(dir / "assets");
                eng.files.setWritableDir(dir / "data");
                const engine::Image star{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
                std::filesystem::create_directories(dir / "assets/fx");
                if (!engine::writePNG(dir / "assets/fx/star.png", star)) return false;
                writeBytes(dir / "assets/fx/big.plist",
                           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                           "<key>maxParticles</key><integer>20</integer>"
                           "<key>duration</key><real>-1</real><key>emissionRate</key><real>2000</real>"
                           "<key>particleLifespan</key><real>10</real>"
                           "<key>startParticleSize</key><real>" + size + "</real>"
                           "<key>finishParticleSize</key><real>" + size + "</real>"
                           "<key>rotationStart</key><real>30</real><key>rotationEnd</key><real>30</real>"
                           "<key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>1</real>"
                           "<key>finishColorAlpha</key><real>1</real>"
                           "<key>textureFileName</key><string>star.png</string></dict></plist>");
                media_test::SoftTarget screen(960, 1280);
                engine::Ref<engine::Emitter> e(engine::Emitter::create(eng, "fx/big.plist"));
                e->setPosition(480, 640);
                e->onEnter();
                for (int frame = 0; frame < 2; ++frame) {
                    eng.clock.update(1.0 / 60);
                    e->visit(screen.r(), engine::Affine::identity(), 255);
                }
                const engine::Image img = screen.r().readPixels();
                return e->particleCount() == 20 && media_test::at(img, 0.5f, 0.5f).r == 255;
            },
            kSecondsAllowed, kAddressSpace);
        media_test::printCost(what, run);
        EXPECT_TRUE(run.finished) << "not drawn, or out of time or memory (" << run.seconds << " s)";
        EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
    }
}

// Pictures each within their own limits, but more of them than a scene may hold decoded: the store
// shows placeholders for the rest, with a log line.
TEST(HostileFiles, APackOfManyLargePicturesStopsAtTheStoresBudget) {
    constexpr int kSide = 2048, kPictures = 24;  // 16 MiB each decoded, 384 MiB in all
    const auto run = runInChild(
        [] {
            Game g;
            const engine::Image big{kSide, kSide, std::vector<uint8_t>(std::size_t(kSide) * kSide * 4, 180)};
            for (int i = 0; i < kPictures; ++i) {
                if (!engine::writePNG(g.dir / ("assets/others/big" + std::to_string(i) + ".png"), big)) return false;
            }
            LogCapture log;
            int shown = 0;
            std::vector<std::shared_ptr<engine::Texture>> held;
            for (int i = 0; i < kPictures; ++i) {
                held.push_back(g.textures.get("others/big" + std::to_string(i) + ".png"));
                shown += !held.back()->isPlaceholder();
            }
            const std::size_t fit = engine::TextureStore::kMostHeldBytes / (std::size_t(kSide) * kSide * 4);
            return shown == int(fit) && g.textures.heldBytes() <= engine::TextureStore::kMostHeldBytes &&
                   log.any("a scene may hold");
        },
        kSecondsAllowed * 3, kAddressSpace);
    media_test::printCost("24 pictures of 2048 x 2048 (384 MiB decoded) in one scene", run);
    EXPECT_TRUE(run.finished) << "the pictures past the budget were not refused (" << run.seconds << " s)";
    EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
}

// A picture drawn mirrored at many times the target's size: SDL's software renderer would copy it
// through a temporary surface of its whole size; it costs what the target costs.
TEST(HostileFiles, AMirroredHugeCopyCostsAtMostItsTarget) {
    const auto run = runInChild(
        [] {
            media_test::SoftTarget screen(960, 1280);
            engine::Image half{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 4; ++x) half.rgba[std::size_t(y * 8 + x) * 4 + 1] = 0;  // left half magenta
            engine::Texture tex(std::move(half));
            // 20000 points square, centred on the target, mirrored: the right half of the target
            // shows the picture's left (magenta) half.
            const engine::Affine world = engine::Affine::translate(480 - 10000, 640 - 10000);
            screen.r().drawTexture(tex, engine::Rect{0, 0, 8, 8}, false, engine::Size{20000, 20000}, world,
                                   engine::Color3{255, 255, 255}, 255, true, false, false);
            const engine::Image img = screen.r().readPixels();
            return media_test::at(img, 0.75f, 0.5f) == engine::Color3{255, 0, 255} &&
                   media_test::at(img, 0.25f, 0.5f) == engine::Color3{255, 255, 255};
        },
        kSecondsAllowed, kAddressSpace);
    media_test::printCost("a picture mirrored at 20000 x 20000 points on a 960 x 1280 target", run);
    EXPECT_TRUE(run.finished) << "not drawn, or out of time or memory (" << run.seconds << " s)";
    EXPECT_LT(run.peakKiB, kPeakAllowedKiB);
}
