#include <gtest/gtest.h>

#include <cstdint>

#include "engine/render/PictureWriter.h"
#include "engine/render/PngDecode.h"
#include "engine/render/Png.h"
#include "engine/render/TextureStore.h"
#include "engine/storage/Files.h"
#include "TestSupport.h"

using engine::Image;
using engine::PictureWriter;
using media_test::TempDir;

namespace {

// A photo-sized picture of noise: slow to encode, so a reader that does not wait sees the old file.
Image noise(uint32_t seed, int w = 960, int h = 1280) {
    Image img{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (uint8_t& b : img.rgba) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return img;
}

Image solid(int w, int h, uint8_t v) { return Image{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4, v)}; }

std::optional<Image> fileImage(const std::string& path) {
    const std::string bytes = media_test::readBytes(path);
    return engine::decodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// The photo wall reads a photo through the picture store right after the level asked for it to be saved:
// it gets the new picture, whole, never the old one or a part.
TEST(PictureWriter, APhotoBeingWrittenIsReadWholeAndNew) {
    TempDir dir;
    engine::Files files;
    files.setAssetRoot(dir / "assets/");
    files.setWritableDir(dir.path());
    PictureWriter writer;
    engine::TextureStore textures(files, &writer);
    const std::string photo = dir / "level1.png";
    ASSERT_TRUE(engine::writePNG(photo, solid(960, 1280, 9)));
    for (uint32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const Image next = noise(round);
        writer.write(photo, next);
        textures.evict(photo);
        auto tex = textures.get(photo);
        ASSERT_FALSE(tex->isPlaceholder());
        EXPECT_TRUE(tex->image().rgba == next.rgba);
        EXPECT_FALSE(writer.busy());
        const auto finished = writer.takeFinished(false);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_TRUE(finished[0].ok) << finished[0].error;
    }
}

// Writes keep the order they were asked for; each is reported once, with its failure when it failed
// (a missing directory), and a failed write leaves no file behind.
TEST(PictureWriter, WritesFinishInOrderAndReportFailures) {
    TempDir dir;
    const std::string photo = dir / "level2.png", other = dir / "divaDoll.png", lost = dir / "gone/level3.png";
    PictureWriter writer;
    writer.write(photo, noise(7));
    writer.write(other, solid(40, 30, 200));
    writer.write(lost, solid(4, 4, 1));
    writer.write(photo, solid(8, 6, 50));
    const auto finished = writer.takeFinished(true);
    ASSERT_EQ(finished.size(), 4u);
    const std::string order[] = {photo, other, lost, photo};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(finished[i].path, order[i]);
        EXPECT_EQ(finished[i].ok, order[i] != lost) << finished[i].error;
    }
    EXPECT_FALSE(finished[2].error.empty());
    EXPECT_TRUE(writer.takeFinished(false).empty()) << "reported once";

    const auto last = fileImage(photo);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->width, 8) << "the later picture of one path wins";
    EXPECT_TRUE(last->rgba == solid(8, 6, 50).rgba);
    ASSERT_TRUE(fileImage(other));
    EXPECT_FALSE(std::filesystem::exists(lost));
}

// Stopping the writer finishes what it was asked to write.
TEST(PictureWriter, StoppingFinishesTheWrites) {
    TempDir dir;
    {
        PictureWriter writer;
        for (int i = 0; i < 3; ++i) writer.write(dir / ("level" + std::to_string(i + 1) + ".png"), noise(uint32_t(i)));
    }
    for (int i = 0; i < 3; ++i) {
        const auto img = fileImage(dir / ("level" + std::to_string(i + 1) + ".png"));
        ASSERT_TRUE(img) << i;
        EXPECT_TRUE(img->rgba == noise(uint32_t(i)).rgba);
    }
}

// What the writer wrote or read ahead is handed over once, as decoded pixels; what nobody takes goes at
// the second scene switch; a read ahead of a file it cannot read leaves the store's own reading to it.
TEST(PictureWriter, ReadsAheadAndKeepsWhatItWroteUntilTaken) {
    TempDir dir;
    const std::string written = dir / "level1.png", onDisk = dir / "level2.png", broken = dir / "level3.png";
    ASSERT_TRUE(engine::writePNG(onDisk, noise(5, 64, 48)));
    media_test::writeBytes(broken, "\x89PNG not really");
    PictureWriter writer;
    writer.write(written, noise(6, 32, 16));
    writer.readAhead(onDisk);
    writer.readAhead(broken);
    writer.readAhead(dir / "missing.png");

    auto first = writer.takeRead(written);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->rgba == noise(6, 32, 16).rgba);
    EXPECT_FALSE(writer.takeRead(written)) << "handed over once";
    auto second = writer.takeRead(onDisk);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->rgba == noise(5, 64, 48).rgba);
    EXPECT_FALSE(writer.takeRead(broken));
    EXPECT_FALSE(writer.takeRead(dir / "missing.png"));

    writer.readAhead(onDisk);
    writer.takeFinished(true);
    writer.dropStaleReads();
    EXPECT_TRUE(writer.takeRead(onDisk)) << "kept over one switch";
    writer.readAhead(onDisk);
    writer.takeFinished(true);
    writer.dropStaleReads();
    writer.dropStaleReads();
    EXPECT_FALSE(writer.takeRead(onDisk)) << "gone at the second";
}
