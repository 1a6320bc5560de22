#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>

#include "engine/platform/Engine.h"
#include "engine/render/Canvas.h"
#include "engine/render/PhotoWriter.h"
#include "engine/render/PictureReader.h"
#include "engine/render/WorkQueue.h"
#include "engine/render/PngDecode.h"
#include "engine/render/Png.h"
#include "engine/render/TextureStore.h"
#include "engine/storage/Files.h"
#include "RenderSupport.h"
#include "TestSupport.h"

using engine::Image;
using engine::PhotoWriter;
using engine::PictureReader;
using engine::WorkQueue;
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

// The picture worker as the engine has it: one queue, the photo writer and the picture reader on it.
struct Worker {
    WorkQueue queue;
    PhotoWriter writer{queue};
    PictureReader reader{queue, writer};
    // Every write and read asked for has finished.
    void settle() {
        reader.waitForReads();
        writer.takeFinished(true);
    }
    // What a scene switch does to what was read.
    void switchScene() {
        writer.dropStaleReads();
        reader.dropStale();
    }
};

Image solid(int w, int h, uint8_t v) { return Image{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4, v)}; }

std::optional<Image> fileImage(const std::string& path) {
    const std::string bytes = media_test::readBytes(path);
    return engine::decodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// The photo wall reads a photo through the picture store right after the level asked for it to be saved:
// it gets the new picture, whole, never the old one or a part.
TEST(PictureWorker, APhotoBeingWrittenIsReadWholeAndNew) {
    TempDir dir;
    engine::Files files;
    files.setAssetRoot(dir / "assets/");
    files.setWritableDir(dir.path());
    Worker worker;
    PhotoWriter& writer = worker.writer;
    engine::TextureStore textures(files, &worker.writer, &worker.reader);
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
TEST(PictureWorker, WritesFinishInOrderAndReportFailures) {
    TempDir dir;
    const std::string photo = dir / "level2.png", other = dir / "divaDoll.png", lost = dir / "gone/level3.png";
    Worker worker;
    PhotoWriter& writer = worker.writer;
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
TEST(PictureWorker, StoppingFinishesTheWrites) {
    TempDir dir;
    {
        Worker worker;
        PhotoWriter& writer = worker.writer;
        for (int i = 0; i < 3; ++i) writer.write(dir / ("level" + std::to_string(i + 1) + ".png"), noise(uint32_t(i)));
    }
    for (int i = 0; i < 3; ++i) {
        const auto img = fileImage(dir / ("level" + std::to_string(i + 1) + ".png"));
        ASSERT_TRUE(img) << i;
        EXPECT_TRUE(img->rgba == noise(uint32_t(i)).rgba);
    }
}

// What the writer wrote or read ahead is handed over once, as decoded pixels (what it read ahead made
// ready for drawing); what nobody takes goes at the second scene switch; a read ahead of a file it
// cannot read leaves the store's own reading to it.
TEST(PictureWorker, ReadsAheadAndKeepsWhatItWroteUntilTaken) {
    TempDir dir;
    const std::string written = dir / "level1.png", onDisk = dir / "level2.png", broken = dir / "level3.png";
    const engine::ShownScale whole;
    ASSERT_TRUE(engine::writePNG(onDisk, noise(5, 64, 48)));
    media_test::writeBytes(broken, "\x89PNG not really");
    Worker worker;
    PhotoWriter& writer = worker.writer;
    PictureReader& reader = worker.reader;
    writer.write(written, noise(6, 32, 16));
    reader.readAhead(onDisk, whole);
    reader.readAhead(broken, whole);
    reader.readAhead(dir / "missing.png", whole);

    auto first = writer.takeRead(written);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->rgba == noise(6, 32, 16).rgba);
    EXPECT_FALSE(writer.takeRead(written)) << "handed over once";
    auto second = reader.take(onDisk, whole);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixels.width, 64);
    EXPECT_TRUE(engine::toImage(second->pixels).rgba == noise(5, 64, 48).rgba);
    EXPECT_FALSE(reader.take(onDisk, whole)) << "handed over once";
    EXPECT_FALSE(reader.take(broken, whole));
    EXPECT_FALSE(reader.take(dir / "missing.png", whole));

    reader.readAhead(onDisk, whole);
    worker.settle();
    worker.switchScene();
    EXPECT_TRUE(reader.take(onDisk, whole)) << "kept over one switch";
    reader.readAhead(onDisk, whole);
    worker.settle();
    worker.switchScene();
    worker.switchScene();
    EXPECT_FALSE(reader.take(onDisk, whole)) << "gone at the second";

    reader.readAhead(onDisk, whole);
    worker.settle();
    worker.switchScene();
    reader.readAhead(onDisk, whole);  // asked for again before the second switch (a level's next scene)
    worker.switchScene();
    EXPECT_TRUE(reader.take(onDisk, whole)) << "asked for again: kept over another switch";
}

// A picture of the pack read ahead is taken by the store as the worker decoded it (the main thread
// does not read the file again); one the worker cannot read, or a missing one, is read by the store
// as it would be without the read ahead: the same one log line and the placeholder.
TEST(PictureWorker, PicturesOfThePackReadAheadAreTakenAsDecoded) {
    TempDir dir;
    engine::Files files;
    files.setAssetRoot(dir / "assets/");
    files.setWritableDir(dir / "data/");
    Worker worker;
    engine::TextureStore textures(files, &worker.writer, &worker.reader);
    media_test::writeBytes(dir / "assets/broken.png", "\x89PNG not really");
    ASSERT_TRUE(engine::writePNG(dir / "assets/good.png", noise(7, 40, 30)));
    ASSERT_TRUE(engine::writePNG(dir / "assets/opaque.png", solid(40, 30, 255)));
    struct Case {
        const char* path;
        bool shown;  // a picture, not the placeholder
        bool opaque;
        int logLines;
    };
    const Case cases[] = {{"good.png", true, false, 0},
                          {"opaque.png", true, true, 0},
                          {"broken.png", false, false, 1},
                          {"missing.png", false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        media_test::LogCapture log;
        textures.readAhead(c.path);
        worker.settle();
        // Replaced after the worker read it: what the store shows tells who read it.
        const std::string file = dir / (std::string("assets/") + c.path);
        const Image before = c.shown ? fileImage(file).value_or(Image{}) : Image{};
        if (c.shown) {
            ASSERT_TRUE(engine::writePNG(file, solid(40, 30, 1)));
        }
        auto tex = textures.get(c.path);
        EXPECT_EQ(!tex->isPlaceholder(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(tex->image().rgba == before.rgba) << "the pixels read ahead";
            EXPECT_EQ(tex->isOpaque(), c.opaque) << "the worker's opaque scan";
        }
        EXPECT_EQ(log.count(c.path), c.logLines);
        textures.evict(c.path);
        if (c.shown) {
            EXPECT_EQ(textures.get(c.path)->image().rgba[0], 1) << "taken once; then the file is read";
        }
    }
}

namespace {

// The picture as the store shows it at a scale: the whole picture area-filtered to that size.
Image shownAt(const Image& img, engine::ShownScale scale) {
    return engine::toImage(engine::prepareShown(img, scale).pixels);
}

}  // namespace

// The photo wall reads its photos ahead, shrunk to the size it shows them at, while the whole photo
// stays what any other reader gets: each sees its own right pixels, in either order, whether the photo
// was just written or read from its file; a photo written again after it was read ahead is shown new.
TEST(PictureWorker, ShrunkReadsAheadAndWholeReadsEachGetTheirPixels) {
    TempDir dir;
    engine::Files files;
    files.setAssetRoot(dir / "assets/");
    files.setWritableDir(dir.path());
    const engine::ShownScale wall{0.22f, 0.29f};
    struct Case {
        const char* what;
        bool written;         // written by the writer just before (else an older file)
        bool readAhead;       // asked for shrunk ahead (else made on the spot)
        bool rewrittenAfter;  // written again once the read ahead was asked for
        bool wholeFirst;      // the whole photo asked for before the shrunk one
    };
    const Case cases[] = {
        {"read ahead from its file", false, true, false, false},
        {"read ahead right after its write", true, true, false, false},
        {"read ahead, then written again", false, true, true, false},
        {"read ahead after its write, then written again", true, true, true, true},
        {"the whole photo taken first", true, true, false, true},
        {"nothing read ahead", false, false, false, false},
        {"nothing read ahead, being written", true, false, false, true},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Worker worker;
        PhotoWriter& writer = worker.writer;
        engine::TextureStore textures(files, &worker.writer, &worker.reader);
        const std::string photo = dir / "level5.png";
        Image expected = noise(seed++, 96, 128);
        ASSERT_TRUE(engine::writePNG(photo, expected));
        if (c.written) {
            expected = noise(seed++, 96, 128);
            writer.write(photo, expected);
        }
        if (c.readAhead) {
            textures.readAhead(photo, wall);
            worker.settle();
            if (c.written) {
                EXPECT_FALSE(writer.written(photo)) << "shrunk from the written pixels, which then go";
            }
        }
        if (c.rewrittenAfter) {
            expected = noise(seed++, 96, 128);
            writer.write(photo, expected);
        }
        std::shared_ptr<engine::Texture> whole, shrunk;
        if (c.wholeFirst) whole = textures.get(photo);
        shrunk = textures.get(photo, wall);
        if (!whole) whole = textures.get(photo);

        ASSERT_FALSE(shrunk->isPlaceholder());
        EXPECT_EQ(shrunk->width(), 96) << "the picture's own size";
        EXPECT_EQ(shrunk->height(), 128);
        EXPECT_EQ(shrunk->pixelWidth(), 21);
        EXPECT_EQ(shrunk->pixelHeight(), 37);
        EXPECT_TRUE(shrunk->image().rgba == shownAt(expected, wall).rgba);
        EXPECT_EQ(whole->pixelWidth(), 96);
        EXPECT_TRUE(whole->image().rgba == expected.rgba);
        EXPECT_EQ(textures.get(photo, wall), shrunk) << "one texture per path and scale";

        // Evicting the path lets both be read again: a newer file is shown.
        expected = noise(seed++, 96, 128);
        ASSERT_TRUE(engine::writePNG(photo, expected));
        textures.evict(photo);
        EXPECT_TRUE(textures.get(photo, wall)->image().rgba == shownAt(expected, wall).rgba);
        EXPECT_TRUE(textures.get(photo)->image().rgba == expected.rgba);
        worker.settle();
    }
}

// What the reader shrank ahead is handed over at the scale it was asked for only, and stays for the
// next wall without reading the file again (a scene switch keeps it) until the path is written again:
// then the new photo is shrunk from the pixels just written, not decoded. Past the budget the picture
// asked for longest ago goes first. A photo it cannot read is left to the store, which logs it as ever.
TEST(PictureWorker, ShrunkReadsAheadAreKeptForTheNextWallUntilWrittenAgain) {
    TempDir dir;
    const std::string onDisk = dir / "level2.png", broken = dir / "level3.png";
    ASSERT_TRUE(engine::writePNG(onDisk, noise(5, 64, 48)));
    media_test::writeBytes(broken, "\x89PNG not really");
    const engine::ShownScale small{0.5f, 0.5f}, other{0.25f, 0.5f};
    Worker worker;
    PhotoWriter& writer = worker.writer;
    PictureReader& reader = worker.reader;
    reader.readAhead(onDisk, small);
    reader.readAhead(broken, small);
    EXPECT_FALSE(reader.take(onDisk, other)) << "another scale";
    auto shown = reader.take(onDisk, small);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 64);
    EXPECT_EQ(shown->pixels.width, 32);
    const Image firstShown = shownAt(noise(5, 64, 48), small);
    EXPECT_TRUE(engine::toImage(shown->pixels).rgba == firstShown.rgba);
    EXPECT_FALSE(reader.take(broken, small));
    EXPECT_FALSE(writer.takeRead(onDisk)) << "a shrunk read leaves no whole one";
    EXPECT_EQ(reader.work().decoded, 2);

    // The next walls: the file changed behind the game's back is not read again.
    ASSERT_TRUE(engine::writePNG(onDisk, solid(64, 48, 3)));
    for (int wall = 0; wall < 3; ++wall) {
        SCOPED_TRACE(wall);
        worker.switchScene();
        worker.switchScene();
        reader.readAhead(onDisk, small);
        EXPECT_EQ(reader.state(onDisk, small), PictureReader::State::Ready) << "ready at once";
        const auto again = reader.take(onDisk, small);
        ASSERT_TRUE(again);
        EXPECT_TRUE(engine::toImage(again->pixels).rgba == firstShown.rgba);
    }
    worker.settle();
    EXPECT_EQ(reader.work().decoded, 2) << "no file read again";

    // Written again: old at once, and the new one shrunk from the written pixels.
    const Image next = noise(8, 64, 48);
    writer.write(onDisk, next);
    EXPECT_FALSE(reader.take(onDisk, small)) << "the old photo is not handed over for the new one";
    reader.readAhead(onDisk, small);
    const auto fresh = reader.take(onDisk, small);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(engine::toImage(fresh->pixels).rgba == shownAt(next, small).rgba);
    worker.settle();
    EXPECT_EQ(reader.work().decoded, 2);
    EXPECT_EQ(reader.work().shrunkFromWrites, 1);

    // Two pictures of more than half the budget each: the older one goes.
    const engine::ShownScale nearlyWhole{0.99f, 0.99f};
    const std::string big1 = dir / "big1.png", big2 = dir / "big2.png";
    const int side = 1100;
    static_assert(std::size_t(1089) * 1089 * 4 * 2 > PictureReader::kKeptShrunkBytes);
    static_assert(std::size_t(1089) * 1089 * 4 < PictureReader::kKeptShrunkBytes);
    ASSERT_TRUE(engine::writePNG(big1, solid(side, side, 10)));
    ASSERT_TRUE(engine::writePNG(big2, solid(side, side, 20)));
    reader.readAhead(big1, nearlyWhole);
    reader.readAhead(big2, nearlyWhole);
    worker.settle();
    EXPECT_EQ(reader.state(big1, nearlyWhole), PictureReader::State::None) << "over the budget";
    EXPECT_EQ(reader.state(big2, nearlyWhole), PictureReader::State::Ready);
    EXPECT_EQ(reader.state(onDisk, small), PictureReader::State::None) << "the oldest went first";

    engine::Files files;
    files.setAssetRoot(dir / "assets/");
    files.setWritableDir(dir.path());
    engine::TextureStore textures(files, &writer, &reader);
    media_test::LogCapture log;
    textures.readAhead(broken, small);
    EXPECT_TRUE(textures.get(broken, small)->isPlaceholder());
    EXPECT_EQ(log.count("cannot load picture '" + broken + "', showing a placeholder"), 1);
}

// The queue runs one job at a time: urgent ones before the ordinary ones still waiting, each kind in
// order; an owner can drop what it posted. So a frame waiting for a photo's write waits for the write
// (and a job already running), never for the reads asked for before it.
TEST(PictureWorker, WritesGoBeforeWaitingReadsAndAreWaitedForAlone) {
    {
        WorkQueue queue;
        std::promise<void> gate, started;
        std::shared_future<void> opened = gate.get_future().share();
        std::mutex m;
        std::vector<int> order;
        const auto note = [&](int n) { return [&, n] { std::lock_guard lock(m); order.push_back(n); }; };
        int a = 0, b = 0, c = 0;
        queue.post(&a, [&] {
            started.set_value();
            opened.wait();
            note(0)();
        });
        started.get_future().wait();
        queue.post(&a, note(1));
        queue.post(&b, note(2), WorkQueue::Priority::Urgent);
        queue.post(&a, note(3));
        queue.post(&b, note(4), WorkQueue::Priority::Urgent);
        queue.post(&c, note(5));
        queue.cancel(&c);
        gate.set_value();
        queue.finish(&a);
        queue.finish(&b);
        EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 1, 3}));
    }

    TempDir dir;
    const std::string photo = dir / "level1.png", onDisk = dir / "level2.png";
    ASSERT_TRUE(engine::writePNG(onDisk, noise(2, 64, 48)));
    Worker worker;
    std::promise<void> first, second;
    std::shared_future<void> firstOpen = first.get_future().share(), secondOpen = second.get_future().share();
    int gates = 0;
    std::promise<void> running;
    worker.queue.post(&gates, [&] {
        running.set_value();
        firstOpen.wait();
    });
    running.get_future().wait();
    worker.queue.post(&gates, [&] { secondOpen.wait(); });  // an ordinary job, before the read
    worker.reader.readAhead(onDisk, engine::ShownScale{});
    worker.writer.write(photo, noise(3, 96, 128));
    first.set_value();
    const auto finished = worker.writer.takeFinished(true);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].ok) << finished[0].error;
    EXPECT_EQ(worker.reader.state(onDisk, engine::ShownScale{}), PictureReader::State::Pending)
        << "the read asked for before the write still waits";
    second.set_value();
    worker.settle();
    EXPECT_EQ(worker.reader.state(onDisk, engine::ShownScale{}), PictureReader::State::Ready);
}

// Pictures read ahead get their renderer copy at frame ends, a few a frame in the order asked for, so
// no scene's first frame makes them; one the worker could not read is left to the scene that asks for it,
// which logs it then as ever. A photo saved again after its copy was made is shown new.
TEST(PictureWorker, PicturesReadAheadGetTheirRendererCopyAtFrameEnds) {
    TempDir dir;
    engine::Engine eng{{960, 1280}};
    eng.files.setAssetRoot(dir / "assets/");
    eng.files.setWritableDir(dir.path());
    media_test::SoftTarget screen(96, 128);
    eng.renderer = &screen.r();
    media_test::writeBytes(dir / "assets/broken.png", "\x89PNG not really");
    ASSERT_TRUE(engine::writePNG(dir / "assets/first.png", noise(1, 40, 30)));
    ASSERT_TRUE(engine::writePNG(dir / "assets/second.png", noise(2, 40, 30)));
    const std::string photo = dir / "level4.png";
    ASSERT_TRUE(engine::writePNG(photo, noise(3, 96, 128)));
    const engine::ShownScale wall{0.25f, 0.25f};

    media_test::LogCapture log;
    auto& textures = eng.textures;
    for (const char* path : {"first.png", "broken.png", "second.png", "first.png"}) textures.readAhead(path);
    textures.readAhead(photo, wall);
    EXPECT_EQ(textures.aheadWaiting(), 4u) << "asked for twice, waits once";
    eng.pictureReader.waitForReads();
    eng.frame(1.0 / 60);  // a window-sized picture's pixels a frame: both small ones
    for (const char* made : {"first.png", "second.png"}) {
        SCOPED_TRACE(made);
        ASSERT_TRUE(textures.contains(made));
        EXPECT_FALSE(textures.get(made)->holdsPixels()) << "uploaded: the renderer's copy is the only one";
    }
    EXPECT_FALSE(textures.contains("broken.png"));
    eng.frame(1.0 / 60);
    EXPECT_EQ(textures.aheadWaiting(), 0u);
    EXPECT_EQ(textures.uploadReadAhead(screen.r().sdl()), 0) << "nothing left";
    EXPECT_EQ(log.count("broken.png"), 0) << "not logged before a scene asks";
    EXPECT_TRUE(textures.get("broken.png")->isPlaceholder());
    EXPECT_EQ(log.count("broken.png"), 1);

    const auto shown = textures.get(photo, wall);
    EXPECT_EQ(shown->pixelWidth(), 24);
    EXPECT_FALSE(shown->holdsPixels()) << "made in the last frame";
    {
        engine::Ref<engine::Node> root(engine::makeAutoreleased<engine::Node>());
        engine::Canvas canvas(eng, 96, 128);
        canvas.begin();
        canvas.visit(*root);
        canvas.end();
        ASSERT_TRUE(canvas.savePNG(photo));
    }
    eng.reportFinishedWrites(true);
    const auto again = textures.get(photo, wall);
    EXPECT_NE(again, shown) << "the old copy is not shown for the new photo";
    EXPECT_EQ(again->image().rgba[3], 0) << "the new, empty photo";
    engine::AutoreleasePool::instance().drain();
    eng.renderer = nullptr;
}

// What a screen reads ahead is for the scene after the next switch (the selection reads the level a tap
// opens): it stays over that switch although no scene shows it, and goes at the one after if no scene
// took it then, whether it was made ready already or still waited to be.
TEST(PictureWorker, PicturesReadAheadStayOverOneSwitchThenGoUnlessShown) {
    TempDir dir;
    engine::Engine eng{{960, 1280}};
    eng.files.setAssetRoot(dir / "assets/");
    eng.files.setWritableDir(dir.path());
    media_test::SoftTarget screen(96, 128);
    eng.renderer = &screen.r();
    std::filesystem::create_directories(dir / "assets");
    for (const char* name : {"made.png", "waiting.png", "shown.png", "again.png"})
        ASSERT_TRUE(engine::writePNG(dir / "assets/" + name, noise(uint32_t(name[0]), 40, 30)));
    const std::string waitingFile = dir / "assets/waiting.png";
    auto& textures = eng.textures;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) eng.frame(1.0 / 60);
    };

    for (const char* path : {"made.png", "shown.png", "again.png"}) textures.readAhead(path);
    eng.pictureReader.waitForReads();
    frames(4);
    for (const char* path : {"made.png", "shown.png", "again.png"}) ASSERT_TRUE(textures.contains(path)) << path;
    textures.readAhead("waiting.png");  // asked for, no frame made it ready yet
    eng.pictureReader.waitForReads();

    eng.releaseUnusedPictures();  // into the screen between (a selection shown after the wall)
    EXPECT_EQ(textures.leaving(), 0u) << "none of them goes";
    EXPECT_EQ(textures.aheadWaiting(), 1u);
    EXPECT_EQ(eng.pictureReader.state(waitingFile, engine::ShownScale{}), PictureReader::State::Ready);

    textures.readAhead("again.png");  // asked for again by the screen between
    const auto shown = textures.get("shown.png");  // the next scene shows it
    eng.releaseUnusedPictures();
    frames(3);
    EXPECT_FALSE(textures.contains("made.png")) << "nobody took it at the second switch";
    EXPECT_TRUE(textures.contains("shown.png"));
    EXPECT_TRUE(textures.contains("again.png")) << "asked for again: one more switch";
    EXPECT_FALSE(textures.contains("waiting.png"));
    EXPECT_EQ(textures.aheadWaiting(), 0u) << "not made ready at all";
    EXPECT_EQ(eng.pictureReader.state(waitingFile, engine::ShownScale{}), PictureReader::State::None)
        << "its pixels went from the reader too";

    eng.releaseUnusedPictures();
    frames(3);
    EXPECT_FALSE(textures.contains("again.png"));
    EXPECT_TRUE(textures.contains("shown.png"));
}

// A frame makes renderer copies of pictures read ahead up to a budget of pixels: small pictures several
// a frame, always at least one (a picture larger than the budget still gets its turn).
TEST(PictureWorker, ReadAheadCopiesAreMadeUpToABudgetAFrame) {
    struct Case {
        std::size_t bytes;
        int made;  // of three 40 x 30 pictures (4800 bytes each)
    };
    const Case cases[] = {{0, 1}, {4800, 1}, {4801, 2}, {9600, 2}, {9601, 3}, {std::size_t(1) << 30, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TempDir dir;
        engine::Engine eng{{960, 1280}};
        eng.files.setAssetRoot(dir / "assets/");
        eng.files.setWritableDir(dir.path());
        media_test::SoftTarget screen(96, 128);
        std::filesystem::create_directories(dir / "assets");
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            ASSERT_TRUE(engine::writePNG(dir / "assets/" + name, noise(uint32_t(name[0]), 40, 30)));
            eng.textures.readAhead(name);
        }
        eng.pictureReader.waitForReads();
        EXPECT_EQ(eng.textures.uploadReadAhead(screen.r().sdl(), c.bytes), c.made);
        EXPECT_EQ(eng.textures.aheadWaiting(), std::size_t(3 - c.made));
    }
}

// The worker is asked for pictures read ahead only while what it has been asked for and not yet handed
// over fits in the store's budget (a window-sized picture alone), in the order asked for; the rest is
// asked for as frames take what was read. Sizes come from the caller or from the file's header.
TEST(PictureWorker, ReadsAheadAreAskedOfTheWorkerWithinABudget) {
    using engine::TextureStore;
    using State = PictureReader::State;
    TempDir dir;
    engine::Engine eng{{960, 1280}};
    eng.files.setAssetRoot(dir / "assets/");
    eng.files.setWritableDir(dir.path());
    media_test::SoftTarget screen(96, 128);
    std::filesystem::create_directories(dir / "assets");
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        ASSERT_TRUE(engine::writePNG(dir / "assets/" + name, noise(uint32_t(name[0]), 40, 30)));
    // Flat, so the file is small, but its header says 4.4 MB of pixels.
    ASSERT_TRUE(engine::writePNG(dir / "assets/big.png", solid(1100, 1000, 7)));
    auto& textures = eng.textures;
    auto state = [&](const char* name) { return eng.pictureReader.state(dir / "assets/" + name, engine::ShownScale{}); };

    const std::size_t half = TextureStore::kAheadBytes / 2;
    textures.readAhead("a.png", half);
    textures.readAhead("b.png", half);
    textures.readAhead("c.png", half);
    textures.readAhead("d.png");  // its header's 4800 bytes: behind c, it waits too
    eng.pictureReader.waitForReads();
    EXPECT_EQ(state("a.png"), State::Ready);
    EXPECT_EQ(state("b.png"), State::Ready);
    EXPECT_EQ(state("c.png"), State::None) << "over the budget: not asked for yet";
    EXPECT_EQ(state("d.png"), State::None);
    EXPECT_EQ(textures.aheadWaiting(), 4u);

    EXPECT_EQ(textures.uploadReadAhead(screen.r().sdl(), 1), 1);  // a: room for c
    eng.pictureReader.waitForReads();
    EXPECT_EQ(state("c.png"), State::Ready);
    EXPECT_EQ(state("d.png"), State::None) << "b and c fill the budget";
    for (int i = 0; i < 3 && textures.aheadWaiting() > 0; ++i) {
        textures.uploadReadAhead(screen.r().sdl(), SIZE_MAX);
        eng.pictureReader.waitForReads();
    }
    for (const char* made : {"a.png", "b.png", "c.png", "d.png"}) EXPECT_TRUE(textures.contains(made)) << made;

    textures.readAhead("big.png");  // more than the budget: read alone
    textures.readAhead("d.png");    // cached already: nothing to read
    textures.evict("a.png");
    textures.readAhead("a.png", 1);
    eng.pictureReader.waitForReads();
    EXPECT_EQ(state("big.png"), State::Ready);
    EXPECT_EQ(state("a.png"), State::None) << "waits for the big one to be taken";
    EXPECT_EQ(textures.uploadReadAhead(screen.r().sdl(), 1), 1);
    eng.pictureReader.waitForReads();
    EXPECT_EQ(state("a.png"), State::Ready);
    EXPECT_EQ(textures.uploadReadAhead(screen.r().sdl(), 1), 1);
    EXPECT_EQ(textures.aheadWaiting(), 0u);
}
