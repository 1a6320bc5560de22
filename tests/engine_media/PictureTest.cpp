/*
 * Checks how pictures travel from disk to sprites. Each fixture test writes PNG or plist files
 * under a temporary directory, asks a texture store or an atlas cache built on it for them, and
 * compares the pixels, sizes, log lines and pointers that come back. Atlas frames hold textures
 * from the same store, so a scene switch has to release atlases before textures for an unused
 * sheet to go in that same switch. Whether a picture counts as in use depends on who holds its
 * shared pointer, which is why many tests deliberately keep or drop a result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/render/Atlas.h"
#include "engine/render/Png.h"
#include "engine/render/TextureStore.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Files.h"
#include "TestSupport.h"

using engine::AtlasCache;
using engine::Files;
using engine::Image;
using engine::Rect;
using engine::TextureStore;
using media_test::LogCapture;
using media_test::TempDir;
using media_test::writeBytes;

namespace {

// Builds an opaque picture as rows of four bytes a pixel, so a channel of pixel (x, y) sits at (y
// * w + x) * 4 + channel. The pixel checks below rely on this layout.
Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Image img{w, h, {}};
    for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
    return img;
}

// The body goes in unescaped as the contents of the root dict, so it has to be key and value pairs
// already written as XML.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The form the asset generator writes.
const std::string kAtlas = plist(
    "<key>frames</key><dict>"
    "<key>walk1.png</key><dict><key>frame</key><string>{{2,2},{30,40}}</string><key>rotated</key><false/></dict>"
    "<key>walk2.png</key><dict><key>frame</key><string>{{34, 2}, {30, 40}}</string><key>rotated</key><true/></dict>"
    "</dict><key>metadata</key><dict><key>textureFileName</key><string>walk.png</string>"
    "<key>size</key><string>{66,44}</string></dict>");

// Member order matters: textures is built from files, so files must be declared before it, and dir
// comes first so that it outlives both.
struct PictureFixture : ::testing::Test {
    TempDir dir;
    Files files;
    TextureStore textures{files};
    PictureFixture() {
        files.setAssetRoot(dir / "assets");
        files.setWritableDir(dir / "data");
    }
};

}  // namespace

TEST_F(PictureFixture, MissingPictureGivesPlaceholderAndOneLogLine) {
    LogCapture log;
    auto a = textures.get("others/nothere.png");
    auto b = textures.get("others/nothere.png");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isPlaceholder());
    // Compares pointers: the placeholder is cached under the missing path, so the second request
    // neither builds another texture nor logs again.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->width(), int(engine::Sprite::kPlaceholderSize.w));
    EXPECT_EQ(a->height(), int(engine::Sprite::kPlaceholderSize.h));
    EXPECT_EQ(log.count("others/nothere.png"), 1);
    EXPECT_TRUE(textures.contains("others/nothere.png"));

    // This file exists but fails in decoding, a different path from the missing file above, with
    // the same result: a placeholder and one log line.
    writeBytes(dir / "assets/others/broken.png", "\x89PNG not really");
    EXPECT_TRUE(textures.get("others/broken.png")->isPlaceholder());
    EXPECT_TRUE(textures.get("../escape.png")->isPlaceholder());
    EXPECT_EQ(log.count("others/broken.png"), 1);
}

TEST_F(PictureFixture, EvictionReadsAChangedFileAgain) {
    const std::string photo = files.writablePath() + "level1.png";
    ASSERT_TRUE(engine::writePNG(photo, solid(2, 2, 255, 0, 0)));
    auto first = textures.get(photo);
    ASSERT_FALSE(first->isPlaceholder());

    // The new picture differs in both size and colour, so a stale texture cannot pass for a fresh
    // one: width 4 against 2, and blue instead of red.
    ASSERT_TRUE(engine::writePNG(photo, solid(4, 3, 0, 0, 255)));
    EXPECT_EQ(textures.get(photo), first) << "cached until evicted";
    // Evicting drops the store's entry, not the texture itself; first still shares ownership of
    // the old pixels.
    textures.evict(photo);
    EXPECT_FALSE(textures.contains(photo));
    auto second = textures.get(photo);
    EXPECT_EQ(second->width(), 4);
    EXPECT_EQ(second->image().rgba[2], 255);
    EXPECT_EQ(first->width(), 2) << "a sprite holding the old texture keeps it";
    EXPECT_EQ(first->image().rgba[0], 255);
}

TEST(Atlas, ParsesFrameRectsAndRejectsGarbage) {
    const auto def = engine::parseAtlas(kAtlas);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->textureFile, "walk.png");
    ASSERT_EQ(def->frames.size(), 2u);
    EXPECT_EQ(def->frames[0].name, "walk1.png");
    EXPECT_EQ(def->frames[0].rect, (Rect{2, 2, 30, 40}));
    EXPECT_FALSE(def->frames[0].rotated);
    // For a rotated frame the rect keeps the upright size. walk2 says 30 x 40 although it covers
    // 40 columns and 30 rows of the sheet, so code that cuts it out must swap the two.
    EXPECT_EQ(def->frames[1].rect, (Rect{34, 2, 30, 40}));
    EXPECT_TRUE(def->frames[1].rotated);

    // The second accepted form gives the rect as four separate integers. With no metadata the
    // parse still succeeds and the texture name stays empty.
    const auto numeric = engine::parseAtlas(plist(
        "<key>frames</key><dict><key>a</key><dict><key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
        "<key>width</key><integer>3</integer><key>height</key><integer>4</integer></dict></dict>"));
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->frames.at(0).rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(numeric->textureFile, "");

    // Everything around the rect is valid here, so a rejection can come only from the rect text.
    auto oneFrame = [](const std::string& rect) {
        return plist("<key>frames</key><dict><key>a</key><dict><key>frame</key><string>" + rect +
                     "</string></dict></dict>");
    };
    // The cases go from the outside in: no document, a wrong root, frames missing or of the wrong
    // type, a frame that is no dict, then rects with too few or too many numbers, a negative size,
    // a non-number and a huge value. The last is a valid atlas cut off halfway.
    const std::string bad[] = {
        "",
        "not xml at all <<<",
        "<plist><array/></plist>",
        plist("<key>metadata</key><dict/>"),
        plist("<key>frames</key><string>x</string>"),
        plist("<key>frames</key><dict><key>a</key><string>{{0,0},{1,1}}</string></dict>"),
        oneFrame("{{0,0},{1}}"),
        oneFrame("{{0,0},{1,1},{2,2}}"),
        oneFrame("{{0,0},{-5,1}}"),
        oneFrame("{{0,0},{nan,1}}"),
        oneFrame("{{0,0},{1e9,1}}"),
        kAtlas.substr(0, kAtlas.size() / 2),
    };
    for (const auto& text : bad) EXPECT_FALSE(engine::parseAtlas(text)) << text;
}

TEST_F(PictureFixture, AtlasFramesPointIntoTheirSheet) {
    AtlasCache atlases(files, textures);
    writeBytes(dir / "assets/anim/walk.plist", kAtlas);
    // walk2 (30x40) lies turned a quarter clockwise at (34, 2): 40 columns wide, 30 rows tall.
    Image sheet = solid(80, 44, 0, 200, 0);
    // The 80 is the sheet's width and must change with it. For (73, 2) the offset is (2 * 80 + 73)
    // * 4 = 932.
    auto paint = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        std::copy_n(std::initializer_list<uint8_t>{r, g, b, 255}.begin(), 4, &sheet.rgba[std::size_t(y * 80 + x) * 4]);
    };
    // Turned clockwise, upright pixel (x, y) lands at sheet (34 + 39 - y, 2 + x). So (0, 0) goes
    // to (73, 2) and (0, 39) goes to (34, 2).
    paint(73, 2, 255, 0, 0);  // the frame's top-left corner
    paint(34, 2, 0, 0, 255);  // its bottom-left corner
    ASSERT_TRUE(engine::writePNG(dir / "assets/anim/walk.png", sheet));
    ASSERT_TRUE(atlases.addFramesFromFile("anim/walk.plist"));

    const auto upright = atlases.frame("walk1.png");
    ASSERT_TRUE(upright);
    // The sheet name walk.png is resolved beside the plist, and an upright frame shares the
    // store's sheet texture instead of getting a copy.
    EXPECT_EQ(upright->texture, textures.get("anim/walk.png"));
    EXPECT_EQ(upright->rect, (Rect{2, 2, 30, 40}));
    EXPECT_EQ(upright->size, (engine::Size{30, 40}));

    const auto turned = atlases.frame("walk2.png");
    ASSERT_TRUE(turned);
    EXPECT_FALSE(turned->rotated) << "handed out upright";
    // The turned frame has a texture of its own that holds nothing else, so its rect starts at the
    // origin and no longer at (34, 2).
    EXPECT_EQ(turned->rect, (Rect{0, 0, 30, 40}));
    EXPECT_EQ(turned->size, (engine::Size{30, 40}));
    const Image& px = turned->texture->image();
    ASSERT_EQ(px.width, 30);
    ASSERT_EQ(px.height, 40);
    EXPECT_EQ(px.rgba[0], 255) << "top-left red";
    // Row 39, column 0 of a picture 30 wide. Together with the red corner this tells a correct
    // turn from one made the wrong way or mirrored.
    EXPECT_EQ(px.rgba[std::size_t(39 * 30) * 4 + 2], 255) << "bottom-left blue";
    EXPECT_EQ(px.rgba[std::size_t(20 * 30 + 15) * 4 + 1], 200) << "green inside";

    EXPECT_FALSE(atlases.frame("walk3.png"));
}

TEST_F(PictureFixture, AtlasProblemsLogAndLeaveNoBrokenFrames) {
    AtlasCache atlases(files, textures);
    LogCapture log;
    EXPECT_FALSE(atlases.addFramesFromFile("anim/none.plist"));
    EXPECT_TRUE(log.any("anim/none.plist"));

    writeBytes(dir / "assets/anim/bad.plist", kAtlas.substr(0, 200));
    EXPECT_FALSE(atlases.addFramesFromFile("anim/bad.plist"));
    EXPECT_TRUE(log.any("anim/bad.plist"));
    // The first 200 characters contain walk1's whole entry, yet it must not be registered: a
    // description that fails to parse adds no frames at all.
    EXPECT_FALSE(atlases.frame("walk1.png"));

    // A turned frame reaching past its sheet's edge (walk2 needs 74 columns).
    writeBytes(dir / "assets/small/walk.plist", kAtlas);
    ASSERT_TRUE(engine::writePNG(dir / "assets/small/walk.png", solid(66, 44, 0, 200, 0)));
    // Loading succeeds although one frame does not fit, because frames are judged one by one:
    // walk1 ends at column 31 and fits in 66 columns, walk2 ends at column 73 and does not.
    ASSERT_TRUE(atlases.addFramesFromFile("small/walk.plist"));
    EXPECT_TRUE(atlases.frame("walk2.png")->texture->isPlaceholder());
    EXPECT_FALSE(atlases.frame("walk1.png")->texture->isPlaceholder());
    EXPECT_TRUE(log.any("walk2.png"));

    // An upright frame reaching past its sheet (walk1 needs 32 columns): the same.
    writeBytes(dir / "assets/narrow/walk.plist", kAtlas);
    ASSERT_TRUE(engine::writePNG(dir / "assets/narrow/walk.png", solid(31, 44, 0, 200, 0)));
    ASSERT_TRUE(atlases.addFramesFromFile("narrow/walk.plist"));
    // walk1 was a real picture after the previous load, so this also shows that a later atlas
    // replaces frames of the same name.
    EXPECT_TRUE(atlases.frame("walk1.png")->texture->isPlaceholder());
    EXPECT_TRUE(log.any("sprite frame 'walk1.png' of 'narrow/walk.plist' lies outside its sheet"));

    // Description fine, sheet missing: the frames show the whole placeholder.
    writeBytes(dir / "assets/anim/walk.plist", kAtlas);
    ASSERT_TRUE(atlases.addFramesFromFile("anim/walk.plist"));
    const auto f = atlases.frame("walk1.png");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->texture->isPlaceholder());
    // The rect is fitted to the placeholder; the 30 x 40 rect from the description could point
    // outside it.
    EXPECT_EQ(f->rect, (Rect{0, 0, float(f->texture->width()), float(f->texture->height())}));
    EXPECT_TRUE(log.any("anim/walk.png"));
}

// At a scene switch the store and the atlases let go of what nobody holds; what is still shown stays the
// same texture, a missing picture keeps its one log line, and a picture let go is read again on request.
TEST_F(PictureFixture, PicturesNobodyHoldsAreLetGo) {
    AtlasCache atlases(files, textures);
    LogCapture log;
    writeBytes(dir / "assets/anim/walk.plist", kAtlas);
    ASSERT_TRUE(engine::writePNG(dir / "assets/a.png", solid(2, 2, 255, 0, 0)));
    ASSERT_TRUE(engine::writePNG(dir / "assets/b.png", solid(2, 2, 0, 255, 0)));
    ASSERT_TRUE(engine::writePNG(dir / "assets/anim/walk.png", solid(80, 44, 0, 200, 0)));

    // Holding this result is what marks a.png as in use. The next two results are dropped at once,
    // so nobody holds those pictures.
    auto shown = textures.get("a.png");
    textures.get("b.png");
    textures.get("missing.png");
    ASSERT_TRUE(atlases.addFramesFromFile("anim/walk.plist"));
    EXPECT_EQ(atlases.releaseUnused(), 0) << "loaded since the last switch: the new scene may want its frames";
    // Only b.png counts: a.png is held by the test, the sheet by the atlas's frames, and the
    // missing picture's placeholder entry stays.
    EXPECT_EQ(textures.releaseUnused(), 1) << "b.png";
    EXPECT_FALSE(textures.contains("b.png"));
    EXPECT_EQ(textures.get("a.png"), shown);
    EXPECT_TRUE(textures.contains("anim/walk.png"));

    {
        auto walking = atlases.frame("walk1.png")->texture;  // a sprite showing one frame
        EXPECT_EQ(atlases.releaseUnused(), 0);
        textures.releaseUnused();
        EXPECT_TRUE(atlases.frame("walk2.png")) << "the whole atlas stays while one frame is shown";
    }
    // The sprite's pointer went with the block above, so the atlas can go now, and the store call
    // after it finds the sheet unheld.
    EXPECT_EQ(atlases.releaseUnused(), 1);
    textures.releaseUnused();
    EXPECT_FALSE(atlases.frame("walk1.png"));
    EXPECT_FALSE(textures.contains("anim/walk.png"));
    ASSERT_TRUE(atlases.addFramesFromFile("anim/walk.plist")) << "loaded again";
    EXPECT_EQ(atlases.frame("walk1.png")->texture->image().rgba[1], 200);

    EXPECT_TRUE(textures.get("missing.png")->isPlaceholder());
    EXPECT_EQ(log.count("missing.png"), 1) << "the placeholder entry is kept";
    EXPECT_EQ(textures.get("b.png")->image().rgba[1], 255);
}

// A kept picture stays the same texture over the switches in which no scene shows it, and goes once it
// has gone unused for longer than the store keeps such pictures; a scene showing it again starts the
// count anew. Pictures not kept go at the first switch.
TEST_F(PictureFixture, KeptPicturesStayOverSwitchesUntilLongUnused) {
    std::filesystem::create_directories(dir / "assets");
    ASSERT_TRUE(engine::writePNG(dir / "assets/kept.png", solid(2, 2, 255, 0, 0)));
    ASSERT_TRUE(engine::writePNG(dir / "assets/other.png", solid(2, 2, 0, 255, 0)));
    constexpr int kKeep = TextureStore::kKeptSwitches;
    struct Case {
        const char* name;
        int shownAtSwitch;  // a scene holds the picture during this switch (0: none does)
        int goneAtSwitch;
    };
    // Were kKeptSwitches 4, the picture would go at switches 5, 8 and 9. The loop below runs to
    // three times that constant, here 12, so it must reach the largest of these.
    const Case cases[] = {
        {"never shown again", 0, kKeep + 1},
        {"shown again at the third switch", 3, 3 + kKeep + 1},
        {"shown again at the last switch before it would go", kKeep, 2 * kKeep + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so no unused count carries over from the one before.
        TextureStore store(files);
        store.keepOverSwitches("kept.png");
        // A weak pointer, because a shared one would make the test itself a holder and the picture
        // would never count as unused.
        const std::weak_ptr<engine::Texture> kept = store.get("kept.png");
        store.get("other.png");
        for (int n = 1; n <= 3 * kKeep; ++n) {
            // Declared inside the loop so that it is held during releaseUnused and dropped before
            // the next switch.
            std::shared_ptr<engine::Texture> shown = n == c.shownAtSwitch ? store.get("kept.png") : nullptr;
            store.releaseUnused();
            EXPECT_FALSE(store.contains("other.png"));
            ASSERT_EQ(store.contains("kept.png"), n < c.goneAtSwitch) << "switch " << n;
            if (n < c.goneAtSwitch) {
                // This request also proves that fetching between switches does not restart the
                // count: its result is dropped at once, and the picture still goes on time. Had
                // the store read the file anew, the pointers would differ.
                EXPECT_EQ(store.get("kept.png"), kept.lock()) << "the same texture";
            }
        }
        EXPECT_TRUE(kept.expired()) << "freed, not only forgotten";
        EXPECT_EQ(store.get("kept.png")->image().rgba[0], 255) << "read again on request";
    }
}

// After a switch, unused pictures go a part a frame, counted by the pixels they hold (a photo shown
// shrunk holds far fewer than its size says); one shown again before its turn stays; what still waits
// at the next switch goes then.
TEST_F(PictureFixture, UnusedPicturesGoAPartAFrameByTheirPixels) {
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "assets");
    const engine::ShownScale tenth{0.1f, 0.1f};
    std::vector<std::string> photos;
    for (const char* name : {"p1.png", "p2.png", "p3.png"}) {
        photos.push_back(dir / (std::string("data/") + name));
        ASSERT_TRUE(engine::writePNG(photos.back(), solid(100, 100, 0, 0, 255)));
        // The result is not kept, so each photo is cached but unused by the time of the switch.
        ASSERT_EQ(textures.get(photos.back(), tenth)->pixelWidth(), 10);
    }
    textures.releaseUnusedSoon();
    ASSERT_EQ(textures.leaving(), 3u);
    auto again = textures.get(photos[2], tenth);  // shown again before its turn
    // 10 x 10 pixels are 400 bytes: two of them fit a frame's share of 1000, not a third.
    EXPECT_EQ(textures.releaseSome(1000), 2);
    // The third photo has left the waiting list too, without being freed or counted among the two
    // released.
    EXPECT_EQ(textures.leaving(), 0u);
    EXPECT_TRUE(textures.get(photos[2], tenth) == again) << "shown again: stays";

    ASSERT_TRUE(engine::writePNG(dir / "assets/big.png", solid(100, 100, 255, 0, 0)));
    ASSERT_TRUE(engine::writePNG(dir / "assets/other.png", solid(100, 100, 0, 255, 0)));
    textures.get("big.png");
    textures.get("other.png");
    // Takes the last photo out of the store, so only the two new pictures can be queued by the
    // next call. Each holds 100 * 100 * 4 = 40000 bytes, far over the share of 1000.
    textures.evict(photos[2]);
    textures.releaseUnusedSoon();
    EXPECT_EQ(textures.releaseSome(1000), 1) << "at least one a frame, and a whole picture is more than the share";
    textures.releaseUnusedSoon();  // the next switch: what still waited goes at once
    EXPECT_FALSE(textures.contains("big.png"));
    EXPECT_FALSE(textures.contains("other.png"));
    // With no limit on the bytes, a result of 0 means that nothing is left waiting.
    EXPECT_EQ(textures.releaseSome(SIZE_MAX), 0);
}
