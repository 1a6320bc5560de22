#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/platform/Engine.h"
#include "engine/render/AreaFilter.h"
#include "engine/render/Canvas.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UnscaledBlend.h"
#include "engine/scene/Node.h"
#include "RenderSupport.h"
#include "TestSupport.h"

using engine::Affine;
using engine::Color3;
using engine::Image;
using engine::Rect;
using engine::Renderer;
using engine::Size;
using media_test::at;
using media_test::kDesign;
using media_test::SoftTarget;

namespace {

constexpr Color3 kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

uint8_t alphaAt(const Image& img, float fx, float fy) {
    const int x = int(fx * float(img.width)), y = int(fy * float(img.height));
    return img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4 + 3];
}

struct Quadrants {
    Color3 topLeft, topRight, bottomLeft, bottomRight;
};
void expectQuadrants(const Image& img, const Quadrants& q) {
    EXPECT_EQ(at(img, 0.25f, 0.25f), q.topLeft);
    EXPECT_EQ(at(img, 0.75f, 0.25f), q.topRight);
    EXPECT_EQ(at(img, 0.25f, 0.75f), q.bottomLeft);
    EXPECT_EQ(at(img, 0.75f, 0.75f), q.bottomRight);
}

Image pixels(int w, int h, std::initializer_list<Color3> colors) {
    Image img{w, h, {}};
    for (Color3 c : colors) img.rgba.insert(img.rgba.end(), {c.r, c.g, c.b, 255});
    return img;
}

// A node that draws a coloured rectangle of its content size.
class Box : public engine::Node {
public:
    explicit Box(Size s, Color3 c) {
        setContentSize(s);
        setColor(c);
    }
    void draw(Renderer& r, const Affine& world, int opacity) override { r.drawRect(size_, world, color_, opacity); }
};

}  // namespace

TEST(Renderer, ExactFitStretchesEachAxisAndFlipsY) {
    for (auto [w, h] : {std::pair{96, 128}, std::pair{200, 100}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SoftTarget t(w, h);
        ASSERT_TRUE(t.ok());
        t.r().drawRect({480, 640}, Affine::identity(), kRed, 255);  // the bottom-left quarter of the world
        const Image img = t.r().readPixels();
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        expectQuadrants(img, {kBlack, kBlack, kRed, kBlack});
        const engine::Vec2 p = t.r().toPixels({960, 0});
        EXPECT_FLOAT_EQ(p.x, float(w));
        EXPECT_FLOAT_EQ(p.y, float(h));
    }
}

TEST(Renderer, OpacityAndTransformApply) {
    SoftTarget t(96, 128);
    // Rotated a quarter turn clockwise about the world origin, then moved up: covers the top-left quarter.
    const Affine turned{0, -1, 1, 0, 0, 1280};
    t.r().drawRect({640, 480}, turned, kWhite, 128);
    const Image img = t.r().readPixels();
    EXPECT_NEAR(at(img, 0.25f, 0.25f).r, 128, 2);
    EXPECT_EQ(at(img, 0.25f, 0.75f), kBlack);
    EXPECT_EQ(at(img, 0.75f, 0.25f), kBlack);
}

TEST(Renderer, NestedClipsIntersect) {
    SoftTarget t(96, 128);
    t.r().pushClip(Rect{0, 0, 480, 1280});    // left half
    t.r().pushClip(Rect{0, 640, 960, 640});   // top half
    t.r().drawRect(kDesign, Affine::identity(), kRed, 255);
    t.r().popClip();
    t.r().pushClip(Rect{600, 0, 100, 100});  // outside the left half: nothing at all
    t.r().drawRect(kDesign, Affine::identity(), kBlue, 255);
    t.r().popClip();
    t.r().popClip();
    expectQuadrants(t.r().readPixels(), {kRed, kBlack, kBlack, kBlack});

    t.r().drawRect({480, 640}, Affine::translate(480, 0), kGreen, 255);  // no clip left
    expectQuadrants(t.r().readPixels(), {kRed, kBlack, kBlack, kGreen});
}

TEST(Renderer, TextureRegionsAndFlips) {
    const Image square = pixels(2, 2, {kRed, kGreen, kBlue, kWhite});  // rows top first
    struct Case {
        const char* what;
        const Image& img;
        Rect region;
        bool rotated, flipX, flipY;
        Quadrants expected;
    };
    const Case cases[] = {
        {"upright", square, {0, 0, 2, 2}, false, false, false, {kRed, kGreen, kBlue, kWhite}},
        {"flipped x", square, {0, 0, 2, 2}, false, true, false, {kGreen, kRed, kWhite, kBlue}},
        {"flipped y", square, {0, 0, 2, 2}, false, false, true, {kBlue, kWhite, kRed, kGreen}},
        {"right column", square, {1, 0, 1, 2}, false, false, false, {kGreen, kGreen, kWhite, kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoftTarget t(96, 128);
        engine::Texture tex(c.img);
        t.r().drawTexture(tex, c.region, c.rotated, kDesign, Affine::identity(), kWhite, 255, c.flipX, c.flipY);
        expectQuadrants(t.r().readPixels(), c.expected);
    }
}

// A lost context (copies dropped) and a renderer made anew (the old one gone with its copies): the
// picture is uploaded again from the texture's own pixels each time.
TEST(Renderer, TexturesOutliveLostContextsAndRenderers) {
    engine::Texture tex(pixels(2, 2, {kRed, kGreen, kBlue, kWhite}));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SoftTarget t(96, 128);
        t.r().drawTexture(tex, {0, 0, 2, 2}, false, kDesign, Affine::identity(), kWhite, 255);
        engine::Texture::dropAllGpuCopies();
        t.r().clear(kBlack);
        t.r().drawTexture(tex, {0, 0, 2, 2}, false, kDesign, Affine::identity(), kWhite, 255);
        expectQuadrants(t.r().readPixels(), {kRed, kGreen, kBlue, kWhite});
    }
}

// A picture that can be read again keeps one copy only, the renderer's; after a lost context it is read
// again from its file. One that cannot (made in memory) keeps its pixels. A file that changed its size
// meanwhile is not drawn from, and says so.
TEST(Renderer, PicturesReadAgainAfterALostContextKeepOneCopy) {
    media_test::TempDir dir;
    const std::string file = dir / "quad.png";
    Image quad = pixels(2, 2, {kRed, kGreen, kBlue, kWhite});
    ASSERT_TRUE(engine::writePNG(file, quad));
    engine::Texture fromFile(quad, file, [file] { return engine::loadImageFile(file); });
    engine::Texture inMemory(quad);
    SoftTarget t(96, 128);
    for (engine::Texture* tex : {&fromFile, &inMemory}) {
        SCOPED_TRACE(tex->source());
        for (int round = 0; round < 2; ++round) {
            t.r().clear(kBlack);
            t.r().drawTexture(*tex, {0, 0, 2, 2}, false, kDesign, Affine::identity(), kWhite, 255);
            expectQuadrants(t.r().readPixels(), {kRed, kGreen, kBlue, kWhite});
            EXPECT_EQ(tex->holdsPixels(), tex == &inMemory);
            EXPECT_EQ(tex->image().rgba, quad.rgba) << "read again on request";
            engine::Texture::dropAllGpuCopies();
        }
    }

    fromFile.gpu(t.r().sdl());
    ASSERT_FALSE(fromFile.holdsPixels());
    ASSERT_TRUE(engine::writePNG(file, pixels(1, 1, {kBlue})));
    engine::Texture::dropAllGpuCopies();
    media_test::LogCapture log;
    t.r().clear(kBlack);
    t.r().drawTexture(fromFile, {0, 0, 2, 2}, false, kDesign, Affine::identity(), kWhite, 255);
    expectQuadrants(t.r().readPixels(), {kBlack, kBlack, kBlack, kBlack});
    EXPECT_EQ(log.count(file), 1);
    EXPECT_EQ(fromFile.width(), 2);
}

// A picture shown from a shrunk copy of its pixels keeps its own size: texture regions and the drawn
// quad measure in the picture's pixels, so it covers the same target pixels, in the same colours, as
// the whole picture. After a lost context its file is read and shrunk again.
TEST(Renderer, ShrunkPicturesCoverWhatTheWholeOneCovers) {
    media_test::TempDir dir;
    const std::string file = dir / "photo.png";
    Image quad{40, 40, {}};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const Color3 c = y < 20 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kWhite);
            quad.rgba.insert(quad.rgba.end(), {c.r, c.g, c.b, 255});
        }
    ASSERT_TRUE(engine::writePNG(file, quad));
    const engine::ShownScale quarter{0.25f, 0.25f};
    engine::Texture whole(quad);
    engine::Texture shrunk(engine::prepareShown(quad, quarter), file, [file]() -> std::optional<Image> {
        auto img = engine::loadImageFile(file);
        if (!img) return std::nullopt;
        return engine::shrinkImage(*img, 10, 10);
    });
    ASSERT_EQ(shrunk.width(), 40);
    ASSERT_EQ(shrunk.pixelWidth(), 10);
    ASSERT_EQ(shrunk.pixelHeight(), 10);
    EXPECT_TRUE(shrunk.isOpaque());
    struct Case {
        const char* what;
        Rect region;
        Quadrants seen;
    };
    const Case cases[] = {{"the whole picture", {0, 0, 40, 40}, {kRed, kGreen, kBlue, kWhite}},
                          {"its top-right quarter", {20, 0, 20, 20}, {kGreen, kGreen, kGreen, kGreen}},
                          {"its bottom half", {0, 20, 40, 20}, {kBlue, kWhite, kBlue, kWhite}}};
    // Upright over the whole target, and turned 30 degrees about the middle of a 400 x 400 quad (the
    // software renderer copies turned rectangles from the texture's own pixels).
    const float r = 30 * float(M_PI) / 180, cs = std::cos(r), sn = std::sin(r);
    const Affine turned = Affine{cs, sn, -sn, cs, 480, 640} * Affine::translate(-200, -200);
    SoftTarget t(240, 320);
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (engine::Texture* tex : {&whole, &shrunk}) {
                SCOPED_TRACE(tex == &whole ? "whole" : "shrunk");
                t.r().clear(kBlack);
                t.r().drawTexture(*tex, c.region, false, kDesign, Affine::identity(), kWhite, 255);
                expectQuadrants(t.r().readPixels(), c.seen);

                t.r().clear(kBlack);
                t.r().drawTexture(*tex, c.region, false, {400, 400}, turned, kWhite, 255);
                const Image img = t.r().readPixels();
                auto seenAt = [&](float u, float v) {  // the quad's own fractions, v from the top
                    const engine::Vec2 p = turned.apply({u * 400, (1 - v) * 400});
                    return at(img, p.x / 960, (1280 - p.y) / 1280);
                };
                EXPECT_EQ(seenAt(0.25f, 0.25f), c.seen.topLeft);
                EXPECT_EQ(seenAt(0.75f, 0.25f), c.seen.topRight);
                EXPECT_EQ(seenAt(0.25f, 0.75f), c.seen.bottomLeft);
                EXPECT_EQ(seenAt(0.75f, 0.75f), c.seen.bottomRight);
            }
        }
        EXPECT_FALSE(shrunk.holdsPixels()) << "the renderer's copy is the only one";
        engine::Texture::dropAllGpuCopies();
    }
    EXPECT_EQ(shrunk.image().width, 10) << "read again at the size it is shown";
}

TEST(Canvas, DrawsATreeOffScreenAndSavesIt) {
    media_test::TempDir dir;
    engine::Engine eng{{960, 1280}};
    SoftTarget screen(96, 128);
    eng.renderer = &screen.r();
    {
        engine::Ref<Box> root(engine::makeAutoreleased<Box>(Size{480, 1280}, kGreen));
        engine::Canvas canvas(eng, 48, 64);
        canvas.begin();
        canvas.visit(*root);
        canvas.end();
        const Image img = canvas.pixels();  // a copy: saving hands the canvas's pixels to the writer
        ASSERT_EQ(img.width, 48);
        ASSERT_EQ(img.height, 64);
        EXPECT_EQ(at(img, 0.25f, 0.5f), kGreen);
        EXPECT_EQ(alphaAt(img, 0.25f, 0.5f), 255);
        EXPECT_EQ(alphaAt(img, 0.75f, 0.5f), 0) << "the canvas starts transparent";
        EXPECT_EQ(screen.r().pixelWidth(), 96) << "the screen's mapping is back after end()";
        EXPECT_EQ(screen.r().pixelHeight(), 128);
        EXPECT_EQ(at(screen.r().readPixels(), 0.25f, 0.5f), kBlack) << "nothing drawn on the screen";

        ASSERT_TRUE(canvas.savePNG(dir / "level1.png"));
        eng.reportFinishedWrites(true);
        const auto back = engine::loadImageFile(dir / "level1.png");
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->rgba == img.rgba);
    }
    engine::AutoreleasePool::instance().drain();
    eng.renderer = nullptr;
}

TEST(Canvas, WithoutARendererStaysBlankAndCarriesOn) {
    media_test::LogCapture log;
    engine::Engine eng{{960, 1280}};
    engine::Canvas canvas(eng, 8, 4);
    canvas.begin();
    canvas.end();
    EXPECT_EQ(canvas.pixels().width, 8);
    EXPECT_EQ(canvas.pixels().rgba, std::vector<uint8_t>(8 * 4 * 4, 0));
    EXPECT_TRUE(log.any("Canvas"));
}

// A canvas takes its target and read-back buffer from what was prepared, hands the target back for the
// next one and starts it clear, and its pixels (read as the target holds them) come out RGBA, shown or
// saved; the stock stays bounded, and goes at a scene switch unless it was prepared since the switch
// before (a level photo is taken as its scene is left: the popup after it holds none of it).
TEST(Canvas, UsesWhatWasPreparedAndLetsItGoWhenUnused) {
    engine::Engine eng{{960, 1280}};
    SoftTarget screen(96, 128);
    eng.renderer = &screen.r();
    engine::CanvasStock& stock = screen.r().canvasStock();
    {
        engine::Canvas::prepare(eng, 48, 64, 1);
        engine::Canvas::prepare(eng, 48, 64, 1);
        EXPECT_EQ(stock.buffers(), 1) << "prepared again, not added";
        engine::Canvas::prepare(eng, 48, 64, 5);
        EXPECT_EQ(stock.buffers(), engine::CanvasStock::kMaxBuffers);
        ASSERT_TRUE(stock.holdsTarget());

        engine::Ref<Box> red(engine::makeAutoreleased<Box>(Size{480, 1280}, kRed));
        engine::Ref<Box> blue(engine::makeAutoreleased<Box>(Size{480, 1280}, kBlue));
        engine::Ref<Box> nothing(engine::makeAutoreleased<Box>(Size{0, 0}, kRed));
        struct Shot {
            Box* tree;
            Color3 left;
            uint8_t leftAlpha;
        };
        const Shot shots[] = {{red.get(), kRed, 255}, {nothing.get(), kBlack, 0}, {blue.get(), kBlue, 255}};
        int buffersLeft = stock.buffers();
        for (const Shot& shot : shots) {
            engine::Canvas canvas(eng, 48, 64);
            EXPECT_FALSE(stock.holdsTarget()) << "the canvas draws into the kept target";
            canvas.begin();
            canvas.visit(*shot.tree);
            canvas.end();
            buffersLeft = std::max(0, buffersLeft - 1);
            EXPECT_EQ(stock.buffers(), buffersLeft);
            EXPECT_EQ(at(canvas.pixels(), 0.25f, 0.5f), shot.left) << "nothing of the picture before";
            EXPECT_EQ(alphaAt(canvas.pixels(), 0.25f, 0.5f), shot.leftAlpha);
            EXPECT_EQ(alphaAt(canvas.pixels(), 0.75f, 0.5f), 0);
        }
        EXPECT_TRUE(stock.holdsTarget()) << "given back";

        // Saved through the writer, which turns the read-back into RGBA on its own thread.
        media_test::TempDir dir;
        {
            engine::Canvas saved(eng, 48, 64);
            saved.begin();
            saved.visit(*red);
            saved.end();
            ASSERT_TRUE(saved.savePNG(dir / "red.png"));
        }
        eng.reportFinishedWrites(true);
        const auto file = engine::loadImageFile(dir / "red.png");
        ASSERT_TRUE(file);
        EXPECT_EQ(at(*file, 0.25f, 0.5f), kRed);
        EXPECT_EQ(alphaAt(*file, 0.75f, 0.5f), 0);

        engine::Canvas other(eng, 20, 10);  // another size: a target of its own, the kept one stays
        EXPECT_TRUE(stock.holdsTarget());
    }
    engine::AutoreleasePool::instance().drain();

    engine::Canvas::prepare(eng, 48, 64, 1);
    eng.releaseUnusedPictures();
    EXPECT_TRUE(stock.holdsTarget()) << "kept over the switch into the scene that prepared it";
    EXPECT_EQ(stock.buffers(), 1);
    { engine::Canvas used(eng, 48, 64); }
    EXPECT_TRUE(stock.holdsTarget()) << "given back after the picture";
    eng.releaseUnusedPictures();
    EXPECT_FALSE(stock.holdsTarget()) << "the scene that took the picture has been left";
    EXPECT_EQ(stock.buffers(), 0);
    engine::Canvas::prepareSoon(eng, 48, 64, 1);
    eng.releaseUnusedPictures();
    eng.frame(1.0 / 60);
    EXPECT_TRUE(stock.holdsTarget()) << "asked for by the scene coming in: made after the switch";
    eng.releaseUnusedPictures();
    EXPECT_FALSE(stock.holdsTarget());
    eng.renderer = nullptr;
}

// Asked for soon (a level's first frame), the canvas's target and buffers are made a piece a frame at
// the frames' ends, none in the frame that asked; a canvas wanted before they are there makes its own.
TEST(Canvas, WhatIsAskedForSoonIsMadeAPieceAFrame) {
    engine::Engine eng{{960, 1280}};
    SoftTarget screen(96, 128);
    eng.renderer = &screen.r();
    engine::CanvasStock& stock = screen.r().canvasStock();
    engine::Canvas::prepareSoon(eng, 48, 64, 2);
    EXPECT_FALSE(stock.holdsTarget());
    EXPECT_TRUE(screen.r().readyWaiting());
    const struct {
        bool target;
        int buffers;
    } afterFrame[] = {{true, 0}, {true, 1}, {true, 2}, {true, 2}};
    for (const auto& expected : afterFrame) {
        eng.frame(1.0 / 60);
        EXPECT_EQ(stock.holdsTarget(), expected.target);
        EXPECT_EQ(stock.buffers(), expected.buffers);
    }
    EXPECT_FALSE(screen.r().readyWaiting());

    engine::Canvas::prepareSoon(eng, 20, 10, 1);
    {
        engine::Canvas early(eng, 20, 10);
        early.begin();
        early.end();
        EXPECT_EQ(early.pixels().width, 20) << "made its own target";
    }
    eng.releaseUnusedPictures();
    EXPECT_TRUE(screen.r().readyWaiting()) << "asked for since the switch before";
    eng.releaseUnusedPictures();
    EXPECT_FALSE(screen.r().readyWaiting()) << "what was asked for goes with the stock";
    EXPECT_EQ(stock.buffers(), 0);
    engine::AutoreleasePool::instance().drain();
    eng.renderer = nullptr;
}

TEST(Renderer, AdditiveTexturesAddTheirLight) {
    engine::Texture red(pixels(1, 1, {kRed})), green(pixels(1, 1, {kGreen}));
    for (bool additive : {false, true}) {
        SoftTarget t(96, 128);
        t.r().drawTexture(red, {0, 0, 1, 1}, false, kDesign, Affine::identity(), kWhite, 255);
        t.r().drawTexture(green, {0, 0, 1, 1}, false, kDesign, Affine::identity(), kWhite, 255, false, false, additive);
        EXPECT_EQ(at(t.r().readPixels(), 0.5f, 0.5f), additive ? (Color3{255, 255, 0}) : kGreen) << additive;
        t.r().drawTexture(green, {0, 0, 1, 1}, false, kDesign, Affine::identity(), kWhite, 255);
        EXPECT_EQ(at(t.r().readPixels(), 0.5f, 0.5f), kGreen) << "the texture's next plain draw covers again";
    }
}

// A picture turned by any angle lands where its transform puts each of its parts, flipped, tinted and
// faded as asked (the software renderer copies turned rectangles in one go); so does a mirrored one.
TEST(Renderer, TurnedPicturesLandWhereTheirTransformPutsThem) {
    // Quarters of 32 x 32: red, green on the top; blue, white below. Opaque, so upright it would be copied.
    Image square{64, 64, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Color3 c = std::array{kRed, kGreen, kBlue, kWhite}[(y / 32) * 2 + x / 32];
            square.rgba.insert(square.rgba.end(), {c.r, c.g, c.b, 255});
        }
    struct Case {
        const char* what;
        float degrees, scaleX;  // turned anticlockwise in the world (y up), after scaling x
        bool flipX, flipY;
        Color3 tint;
        int opacity;
    };
    const Case cases[] = {
        {"30 degrees", 30, 1, false, false, kWhite, 255},
        {"a quarter turn", 90, 1, false, false, kWhite, 255},
        {"200 degrees, stretched", 200, 1.5f, false, false, kWhite, 255},
        {"flipped in x", 30, 1, true, false, kWhite, 255},
        {"flipped in y", -40, 1, false, true, kWhite, 255},
        {"tinted", 60, 1, false, false, Color3{255, 128, 0}, 255},
        {"half faded", 45, 1, false, false, kWhite, 128},
        {"mirrored by its transform", 30, -1, false, false, kWhite, 255},
    };
    engine::Texture tex(square);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoftTarget t(960, 1280);  // one point a pixel
        const float r = c.degrees * float(M_PI) / 180, cs = std::cos(r), sn = std::sin(r);
        // About the picture's centre (200, 200), placed at the middle of the world.
        const Affine world = Affine{cs, sn, -sn, cs, 480, 640} * Affine{c.scaleX, 0, 0, 1, 0, 0} *
                             Affine::translate(-200, -200);
        t.r().drawTexture(tex, {0, 0, 64, 64}, false, {400, 400}, world, c.tint, c.opacity, c.flipX, c.flipY);
        const Image img = t.r().readPixels();
        // The middle of each quarter of the picture, in its own points (y up): which texel shows there.
        for (float u : {0.25f, 0.75f}) {
            for (float v : {0.25f, 0.75f}) {  // v from the top
                const engine::Vec2 p = world.apply({u * 400, (1 - v) * 400});
                const int tu = (c.flipX ? 1 - u : u) > 0.5f, tv = (c.flipY ? 1 - v : v) > 0.5f;
                const Color3 texel = std::array{kRed, kGreen, kBlue, kWhite}[tv * 2 + tu];
                auto shade = [&c](uint8_t ch, uint8_t tint) { return ch * tint / 255 * c.opacity / 255; };
                const Color3 want{uint8_t(shade(texel.r, c.tint.r)), uint8_t(shade(texel.g, c.tint.g)),
                                  uint8_t(shade(texel.b, c.tint.b))};
                const Color3 got = at(img, p.x / 960, (1280 - p.y) / 1280);
                EXPECT_NEAR(got.r, want.r, 3) << "quarter " << u << "," << v;
                EXPECT_NEAR(got.g, want.g, 3) << "quarter " << u << "," << v;
                EXPECT_NEAR(got.b, want.b, 3) << "quarter " << u << "," << v;
            }
        }
        // Outside the turned picture nothing is drawn: the corners of the target stay black.
        EXPECT_EQ(at(img, 0.01f, 0.01f), kBlack);
        EXPECT_EQ(at(img, 0.99f, 0.99f), kBlack);
    }
}

// A turned picture drawn again as in the frame before comes from the turned pixels kept: the same
// pixels as SDL's own turned copy, on the screen and in a target texture with bars and a clip, blended,
// tinted, faded, additive, flipped and moving; one that turns further is turned again.
TEST(Renderer, TurnedCopiesKeptBetweenFramesAreWhatSdlDraws) {
    constexpr int kW = 90, kH = 120;
    Image noise{kW, kH, {}};
    uint32_t seed = 5;
    for (int i = 0; i < kW * kH; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint8_t alpha = std::array<uint8_t, 4>{0, 255, 255, uint8_t(seed >> 16)}[seed >> 30];
        noise.rgba.insert(noise.rgba.end(), {uint8_t(seed >> 24), uint8_t(seed >> 12), uint8_t(seed >> 4), alpha});
    }
    struct Case {
        const char* what;
        float degrees, x, y;  // turned about its centre at (x, y), in points of a 960 x 1280 target
        Color3 tint = kWhite;
        int opacity = 255;
        bool additive = false, flipX = false, target = false, moves = false, turns = false;
    };
    const Case cases[] = {
        {"a photo's tilt", 8, 300, 400},
        {"the other way, eased place", -12.5f, 611.3f, 700.7f},
        {"steep", 63, 480, 640},
        {"tinted and faded", 20, 300, 400, Color3{250, 120, 60}, 140},
        {"additive", 15, 300, 400, kWhite, 200, true},
        {"flipped", 25, 300, 400, kWhite, 255, false, true},
        {"in a target with bars and a clip", 10, 200, 300, kWhite, 255, false, false, true},
        {"moving (kept or not, by the float sums of its size)", 10, 300.2f, 400, kWhite, 255, false, false, false, true},
        {"turning: turned again each frame", 10, 300, 400, kWhite, 255, false, false, false, false, true},
    };
    engine::Texture below(noise), picture(noise);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> drawn[2][3];
        for (bool kept : {true, false}) {
            SoftTarget t(960, 1280, SDL_PIXELFORMAT_ARGB8888);
            t.r().setScreen(t.surface());
            t.r().setStraightCopies(kept);
            SDL_Texture* frame = nullptr;
            if (c.target) {
                frame = SDL_CreateTexture(t.r().sdl(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 960, 1280);
                ASSERT_NE(frame, nullptr);
                SDL_SetRenderTarget(t.r().sdl(), frame);
                t.r().setViewportRect(kDesign, 20, 30, 900, 1200);
            }
            for (int f = 0; f < 3; ++f) {
                t.r().clear(Color3{10, 20, 30});
                t.r().drawTexture(below, {0, 0, kW, kH}, false, {500, 600}, Affine::translate(100, 100), kWhite, 255);
                if (c.target) t.r().pushClip({0, 0, 700, 900});
                const float degrees = c.degrees + (c.turns ? 2.0f * float(f) : 0.0f);
                const float r = degrees * float(M_PI) / 180, cs = std::cos(r), sn = std::sin(r);
                const float x = c.x + (c.moves ? 3.7f * float(f) : 0.0f);
                const Affine world = Affine{cs, sn, -sn, cs, x, c.y} * Affine::translate(-kW, -kH);
                t.r().drawTexture(picture, {0, 0, kW, kH}, false, {2 * kW, 2 * kH}, world, c.tint, c.opacity, c.flipX,
                                  false, c.additive);
                if (c.target) t.r().popClip();
                drawn[kept][f] = t.r().readPixels().rgba;
                t.r().frameDrawn();
                if (kept && f == 1 && !c.moves) {
                    EXPECT_EQ(t.r().turnedBytesKept() > 0, !c.turns) << "kept from the second frame";
                }
            }
            if (frame) {
                SDL_SetRenderTarget(t.r().sdl(), nullptr);
                SDL_DestroyTexture(frame);
            }
        }
        for (int f = 0; f < 3; ++f) EXPECT_TRUE(drawn[0][f] == drawn[1][f]) << "frame " << f;
    }
}

// A picture let go and another of its size made where it was (SDL may hand the new texture the freed
// one's address; it makes each zeroed) is drawn as itself, not as the turned pixels kept for the one
// before. Stood in for here by the same texture given other pixels and no user data, as a fresh one has.
TEST(Renderer, TurnedCopyOfAPictureMadeWhereAnotherWasIsItsOwn) {
    constexpr int kW = 60, kH = 80;
    const auto filled = [&](uint8_t r, uint8_t g, uint8_t b) {
        Image img{kW, kH, {}};
        for (int i = 0; i < kW * kH; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
        return img;
    };
    std::vector<uint8_t> drawn[2];
    for (bool kept : {true, false}) {
        SoftTarget t(480, 640, SDL_PIXELFORMAT_ARGB8888);
        t.r().setScreen(t.surface());
        t.r().setStraightCopies(kept);
        const Affine world = Affine{0.96f, 0.28f, -0.28f, 0.96f, 240, 320} * Affine::translate(-kW / 2, -kH / 2);
        engine::Texture picture(filled(200, 30, 30));
        const auto frame = [&] {
            t.r().clear(Color3{10, 20, 30});
            t.r().drawTexture(picture, {0, 0, kW, kH}, false, {kW, kH}, world, kWhite, 255);
            t.r().frameDrawn();
        };
        for (int f = 0; f < 3; ++f) frame();
        SDL_Texture* gpu = picture.gpu(t.r().sdl());
        ASSERT_NE(gpu, nullptr);
        const std::vector<uint32_t> green(std::size_t(kW) * kH, 0xFF1EC81Eu);
        ASSERT_EQ(SDL_UpdateTexture(gpu, nullptr, green.data(), kW * 4), 0);
        SDL_SetTextureUserData(gpu, nullptr);
        frame();
        drawn[kept] = t.r().readPixels().rgba;
    }
    EXPECT_TRUE(drawn[0] == drawn[1]);
}

// A scaled picture that reaches past the target is drawn without SDL's full-size stretch, to exactly
// the pixels SDL draws: zoomed and shrunk, over each edge, tinted, faded, additive, opaque, part of a
// sheet, clipped, inside bars, and into a draw-format target as the game's frames are.
TEST(Renderer, CopiesPastTheEdgeDrawWhatSdlDraws) {
    // Noise with see-through, half-see-through and opaque pixels.
    constexpr int kW = 320, kH = 256;
    Image noise{kW, kH, {}};
    uint32_t seed = 7;
    for (int i = 0; i < kW * kH; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint8_t alpha = std::array<uint8_t, 4>{0, 255, uint8_t(seed >> 8), uint8_t(seed >> 16)}[seed >> 30];
        noise.rgba.insert(noise.rgba.end(), {uint8_t(seed >> 24), uint8_t(seed >> 12), uint8_t(seed >> 4), alpha});
    }
    Image solid = noise;
    for (std::size_t i = 3; i < solid.rgba.size(); i += 4) solid.rgba[i] = 255;
    const Image under = pixels(2, 2, {kRed, kGreen, kBlue, kWhite});
    const Rect whole{0, 0, kW, kH};
    struct Case {
        const char* what;
        Rect region;    // of the picture
        Rect place;     // where it lands, in points of the target's pixels (x, y of its bottom-left corner)
        Color3 tint;
        int opacity;
        bool additive = false, opaque = false, clip = false, bars = false, drawTarget = false;
    };
    const Case cases[] = {
        {"zoomed over every edge", whole, {-300, -400, 1600, 2100}, kWhite, 255},
        {"zoomed off the left, eased size", whole, {-123.37f, 200.5f, 777.7f, 555.55f}, kWhite, 255},
        {"off the right and the top", whole, {700.25f, 900.75f, 500, 600}, kWhite, 255},
        {"shrunk, off the bottom", whole, {100, -20.5f, 300.3f, 250.1f}, kWhite, 255},
        {"stretched on one axis", whole, {-10, 100, kW * 3, kH}, kWhite, 255},
        {"tinted and faded", whole, {-200, -200, 1400, 1700}, Color3{255, 128, 40}, 150},
        {"additive", whole, {-200, -200, 1400, 1700}, kWhite, 255, true},
        {"opaque: a plain copy", whole, {-200.5f, -200.5f, 1400, 1700}, kWhite, 255, false, true},
        {"part of a sheet", {10, 6, 200, 150}, {-50, 300, 900, 600}, kWhite, 255},
        {"clipped", whole, {-300, -400, 1600, 2100}, kWhite, 255, false, false, true},
        {"inside bars", whole, {-300, -400, 1600, 2100}, kWhite, 200, false, false, false, true},
        {"into a draw-format target", whole, {-300, -400, 1600, 2100}, kWhite, 255, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image drawn[2];
        for (bool ours : {true, false}) {
            engine::Texture below(under), picture(c.opaque ? solid : noise);
            SoftTarget t(960, 1280);
            SDL_Texture* target = nullptr;
            if (c.drawTarget) {
                target = SDL_CreateTexture(t.r().sdl(), engine::kDrawFormat, SDL_TEXTUREACCESS_TARGET, 960, 1280);
                ASSERT_TRUE(target);
                SDL_SetRenderTarget(t.r().sdl(), target);
            }
            if (c.bars) t.r().setViewportRect(kDesign, 10, 15, 940, 1250);
            else t.r().setViewport(kDesign, 960, 1280);
            t.r().setOverhangCopies(ours);
            t.r().drawTexture(below, {0, 0, 2, 2}, false, kDesign, Affine::identity(), kWhite, 255);
            if (c.clip) t.r().pushClip({100, 150, 700, 900});
            t.r().drawTexture(picture, c.region, false, {c.place.w, c.place.h},
                              Affine::translate(c.place.x, c.place.y), c.tint, c.opacity, false, false, c.additive);
            if (c.clip) t.r().popClip();
            drawn[ours] = t.r().readPixels();
            if (target) SDL_DestroyTexture(target);
        }
        ASSERT_EQ(drawn[0].rgba.size(), drawn[1].rgba.size());
        EXPECT_TRUE(drawn[0].rgba == drawn[1].rgba);
        EXPECT_NE(drawn[1].rgba, SoftTarget(960, 1280).r().readPixels().rgba) << "something is drawn";
    }
}

TEST(Renderer, ScaledCopiesBlendedStraightIntoTheScreenAreWhatSdlDraws) {
    // Noise with see-through, half-see-through and opaque pixels, and an opaque copy of it.
    constexpr int kW = 160, kH = 120;
    Image noise{kW, kH, {}};
    uint32_t seed = 11;
    for (int i = 0; i < kW * kH; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint8_t alpha = std::array<uint8_t, 4>{0, 255, uint8_t(seed >> 8), uint8_t(seed >> 16)}[seed >> 30];
        noise.rgba.insert(noise.rgba.end(), {uint8_t(seed >> 24), uint8_t(seed >> 12), uint8_t(seed >> 4), alpha});
    }
    Image solid = noise;
    for (std::size_t i = 3; i < solid.rgba.size(); i += 4) solid.rgba[i] = 255;
    // Runs of see-through, opaque and half-see-through pixels, as pictures have: blends that go four
    // pixels a step keep, copy or mix whole steps of them, and steps that mix the three.
    Image runs = noise;
    for (int i = 0; i < kW * kH; ++i) {
        const int x = i % kW, y = i / kW;
        const uint8_t own = runs.rgba[std::size_t(i) * 4 + 3];
        runs.rgba[std::size_t(i) * 4 + 3] = std::array<uint8_t, 4>{0, 255, own, 255}[(y / 3 + x / 7) % 4];
    }
    // What lies below: coloured and partly see-through, so every blend has something to mix with.
    Image under = noise;
    for (std::size_t i = 3; i < under.rgba.size(); i += 4) under.rgba[i] = uint8_t(under.rgba[i] | 0x80);
    const Rect whole{0, 0, kW, kH};
    struct Case {
        const char* what;
        Rect region;  // of the picture
        Rect place;   // where it lands, in points of a 960 x 1280 target (x, y of its bottom-left corner)
        Color3 tint = kWhite;
        int opacity = 255;
        bool additive = false, opaque = false, clip = false, bars = false;
        bool straight = true;  // drawn by the straight copy (else left to SDL)
        bool argbOnly = false;  // drawn by it only into an ARGB screen
        bool runs = false;      // the picture with runs of alpha (else the noise)
    };
    constexpr Color3 kTint{255, 128, 40};
    const Case cases[] = {
        {"twice the size", whole, {100, 200, kW * 2, kH * 2}},
        {"eased size", whole, {10.5f, 20.25f, 333.3f, 250.7f}},
        {"shrunk", whole, {300, 300, 101, 77}},
        {"stretched on one axis", whole, {0, 0, kW * 3, kH}},
        {"tinted", whole, {50, 60, kW * 2, 300}, Color3{255, 128, 40}},
        {"faded", whole, {50, 60, kW * 2, kH * 2}, kWhite, 150},
        {"tinted and faded, eased", whole, {50.5f, 60.5f, 411, 203}, Color3{20, 200, 90}, 77},
        {"additive", whole, {40, 40, kW * 2, kH * 2}, kWhite, 255, true},
        {"additive, tinted and faded", whole, {40, 40, 250, 390}, Color3{90, 90, 255}, 100, true},
        {"opaque: a stretch", whole, {0, 0, 960, 1280}, kWhite, 255, false, true},
        {"opaque, eased", whole, {3.3f, 4.4f, 555.5f, 444.4f}, kWhite, 255, false, true},
        {"opaque, tinted", whole, {0, 0, kW * 2, kH * 2}, Color3{200, 100, 50}, 255, false, true},
        {"opaque, faded", whole, {0, 0, kW * 2, kH * 2}, kWhite, 99, false, true},
        {"part of a sheet", {10, 6, 100, 70}, {200, 300, 300, 210}},
        {"inside bars", whole, {100, 100, kW * 2, kH * 2}, kWhite, 200, false, false, false, true},
        {"inside a clip", whole, {150, 200, 300, 300}, kWhite, 255, false, false, true},
        {"across the clip's edge: SDL's own", whole, {50, 100, 700, 600}, kWhite, 255, false, false, true, false, false},
        {"unscaled", whole, {100, 100, kW, kH}, kWhite, 255, false, false, false, false, true, true},
        {"unscaled, opaque", whole, {100.7f, 100.2f, kW, kH}, kWhite, 255, false, true, false, false, true, true},
        {"unscaled, off the left and the top", whole, {-37, 1280 - kH + 25, kW, kH}, kWhite, 255, false, false, false,
         false, true, true},
        {"unscaled, opaque, off the right", whole, {960 - 50, 10, kW, kH}, kWhite, 255, false, true, false, false, true,
         true},
        {"unscaled, across the clip's edges", whole, {50, 100, kW, kH}, kWhite, 255, false, false, true, false, true, true},
        {"unscaled, part of a sheet, off the left", {10, 6, 100, 70}, {-5, 300, 100, 70}, kWhite, 255, false, false,
         false, false, true, true},
        {"unscaled, faded: SDL's own", whole, {100, 100, kW, kH}, kWhite, 200, false, false, false, false, false},
        {"unscaled, tinted: SDL's own", whole, {100, 100, kW, kH}, kTint, 255, false, false, false, false, false},
        {"unscaled, additive: SDL's own", whole, {100, 100, kW, kH}, kWhite, 255, true, false, false, false, false},
        // Rows of every width four-pixel steps leave a tail of, and runs that fill whole steps or not.
        {"runs, eased size", whole, {10.5f, 20.25f, 333.3f, 250.7f}, kWhite, 255, false, false, false, false, true, false, true},
        {"runs, shrunk", whole, {300, 300, 101, 77}, kWhite, 255, false, false, false, false, true, false, true},
        {"runs, tinted", whole, {50, 60, 287, 300}, kTint, 255, false, false, false, false, true, false, true},
        {"runs, faded", whole, {50, 60, 290, 230}, kWhite, 150, false, false, false, false, true, false, true},
        {"runs, tinted and faded", whole, {50.5f, 60.5f, 411, 203}, Color3{20, 200, 90}, 77, false, false, false, false,
         true, false, true},
        {"runs, inside a clip", whole, {150, 200, 301, 300}, kWhite, 255, false, false, true, false, true, false, true},
        {"runs, 1 pixel across", whole, {100, 100, 1, 60}, kWhite, 255, false, false, false, false, true, false, true},
        {"runs, 2 pixels across", whole, {100, 100, 2, 60}, kWhite, 255, false, false, false, false, true, false, true},
        {"runs, 3 pixels across", whole, {100, 100, 3, 60}, kWhite, 255, false, false, false, false, true, false, true},
        {"runs, 5 pixels across, faded", whole, {100, 100, 5, 60}, kWhite, 180, false, false, false, false, true, false,
         true},
        {"runs, 6 pixels across, tinted", whole, {100, 100, 6, 60}, kTint, 255, false, false, false, false, true, false,
         true},
        {"runs, 7 pixels across", whole, {100, 100, 7, 60}, kWhite, 255, false, false, false, false, true, false, true},
        {"runs, 9 pixels across", whole, {100, 100, 9, 60}, kWhite, 255, false, false, false, false, true, false, true},
    };
    for (Uint32 format : {Uint32(SDL_PIXELFORMAT_ARGB8888), Uint32(SDL_PIXELFORMAT_RGB888)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (format == SDL_PIXELFORMAT_RGB888 ? ", XRGB screen" : ", ARGB screen"));
            Image drawn[2];
            for (bool straight : {true, false}) {
                engine::Texture below(under), picture(c.opaque ? solid : c.runs ? runs : noise);
                SoftTarget t(960, 1280, format);
                t.r().setScreen(t.surface());
                t.r().setStraightCopies(straight);
                t.r().setOwnClear(true);
                t.r().setOwnUnscaledCopies(true);
                if (c.bars) t.r().setViewportRect(kDesign, 10, 15, 940, 1250);
                t.r().clear(Color3{10, 20, 30});
                t.r().drawTexture(below, whole, false, {400, 500}, Affine::translate(30, 40), kWhite, 255);
                const long long belowCopies = t.r().straightDrawCount();
                EXPECT_EQ(belowCopies, straight ? 2 : 0) << "the clear and the blended picture below, scaled";
                if (c.clip) t.r().pushClip({100, 150, 700, 900});
                t.r().drawTexture(picture, c.region, false, {c.place.w, c.place.h},
                                  Affine::translate(c.place.x, c.place.y), c.tint, c.opacity, false, false, c.additive);
                if (c.clip) t.r().popClip();
                const bool ours = straight && c.straight && (!c.argbOnly || format == SDL_PIXELFORMAT_ARGB8888);
                EXPECT_EQ(t.r().straightDrawCount() - belowCopies, ours ? 1 : 0);
                drawn[straight] = t.r().readPixels();
            }
            ASSERT_EQ(drawn[0].rgba.size(), drawn[1].rgba.size());
            EXPECT_TRUE(drawn[0].rgba == drawn[1].rgba);
        }
    }
}

// Unscaled copies one and four pixels at a time against SDL's own blit, on rows of every length a
// four-pixel step leaves a tail of, over a target with colour and alpha of its own.
TEST(Renderer, UnscaledCopiesAreWhatSdlBlits) {
    uint32_t seed = 5;
    auto noise = [&seed](SDL_Surface* s, bool anyAlpha) {
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Runs of see-through and opaque pixels as pictures have, and every alpha between.
                const uint32_t alpha = anyAlpha ? seed >> 24 : std::array<uint32_t, 4>{0, 255, 255, seed & 0xFF}[(y + x / 5) % 4];
                row[x] = (alpha << 24) | ((seed >> 4) & 0xFFFFFF);
            }
        }
    };
    for (int w : {1, 2, 3, 4, 5, 6, 7, 9, 37}) {
        for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_NONE}) {
            for (engine::BlendLanes lanes : {engine::BlendLanes::One, engine::BlendLanes::Four}) {
                SCOPED_TRACE("width " + std::to_string(w) + (mode == SDL_BLENDMODE_NONE ? ", copied" : ", blended") +
                             (lanes == engine::BlendLanes::One ? ", one at a time" : ", four at a time"));
                constexpr int kH = 40;
                SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, w + 3, kH, 32, SDL_PIXELFORMAT_ARGB8888);
                SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, w + 5, kH, 32, SDL_PIXELFORMAT_ARGB8888);
                SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, w + 5, kH, 32, SDL_PIXELFORMAT_ARGB8888);
                ASSERT_TRUE(from && sdl && ours);
                noise(from, (w % 2) == 1);
                noise(sdl, true);
                std::memcpy(ours->pixels, sdl->pixels, std::size_t(sdl->pitch) * kH);
                SDL_SetSurfaceBlendMode(from, mode);
                SDL_Rect src{3, 0, w, kH}, dst{2, 0, w, kH};
                ASSERT_EQ(SDL_BlitSurface(from, &src, sdl, &dst), 0);
                const engine::PixelRect in{static_cast<uint8_t*>(from->pixels) + 3 * 4, from->pitch, w, kH};
                const engine::PixelRect out{static_cast<uint8_t*>(ours->pixels) + 2 * 4, ours->pitch, w, kH};
                engine::blendUnscaled(in, out, mode == SDL_BLENDMODE_NONE ? engine::CopyBlend::None : engine::CopyBlend::Blend,
                                      lanes);
                const auto bytes = [](SDL_Surface* s) {
                    const auto* p = static_cast<const uint8_t*>(s->pixels);
                    return std::vector<uint8_t>(p, p + s->pitch * s->h);
                };
                EXPECT_TRUE(bytes(sdl) == bytes(ours));
                SDL_FreeSurface(from);
                SDL_FreeSurface(sdl);
                SDL_FreeSurface(ours);
            }
        }
    }
}

TEST(Renderer, AClearFillsTheWholeScreenAsSdlDoes) {
    // Whatever the viewport (bars) and the clip: all of the target, in the colour SDL maps.
    for (Uint32 format : {Uint32(SDL_PIXELFORMAT_ARGB8888), Uint32(SDL_PIXELFORMAT_RGB888)}) {
        Image drawn[2];
        for (bool straight : {true, false}) {
            SoftTarget t(96, 128, format);
            t.r().setScreen(t.surface());
            t.r().setStraightCopies(straight);
            t.r().setOwnClear(true);
            t.r().drawRect({960, 1280}, Affine::identity(), Color3{200, 100, 50}, 255);
            t.r().setViewportRect(kDesign, 5, 7, 80, 100);
            t.r().pushClip({100, 100, 300, 300});
            t.r().clear(Color3{10, 20, 30});
            t.r().popClip();
            drawn[straight] = t.r().readPixels();
            EXPECT_EQ(t.r().straightDrawCount(), straight ? 1 : 0) << "filled when read";
        }
        EXPECT_EQ(at(drawn[1], 0.01f, 0.01f), (Color3{10, 20, 30})) << "the bars are cleared too";
        EXPECT_TRUE(drawn[0].rgba == drawn[1].rgba);
    }
}

// The screen's clear waits for the next drawing: a picture over all of the screen without blending
// makes it needless, anything else has it done first.
TEST(Renderer, AClearCoveredByThePictureDrawnNextIsSkipped) {
    Image solid{48, 64, {}}, seeThrough{48, 64, {}};
    for (int i = 0; i < 48 * 64; ++i) {
        solid.rgba.insert(solid.rgba.end(), {uint8_t(i), uint8_t(i >> 4), 90, 255});
        seeThrough.rgba.insert(seeThrough.rgba.end(), {uint8_t(i), uint8_t(i >> 4), 90, uint8_t(i % 200)});
    }
    struct Case {
        const char* what;
        bool opaque;
        Rect place;  // in points of the 960 x 1280 world
        int fills;   // clears filled, with the straight drawing on
    };
    const Case cases[] = {
        {"opaque over all of the screen", true, {0, 0, 960, 1280}, 0},
        {"opaque over part of it", true, {0, 0, 960, 1000}, 1},
        {"see-through over all of it", false, {0, 0, 960, 1280}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image drawn[2];
        for (bool straight : {true, false}) {
            engine::Texture picture(c.opaque ? solid : seeThrough);
            SoftTarget t(96, 128, SDL_PIXELFORMAT_ARGB8888);
            t.r().setScreen(t.surface());
            t.r().setStraightCopies(straight);
            t.r().setOwnClear(true);
            t.r().drawRect({960, 1280}, Affine::identity(), Color3{200, 100, 50}, 255);
            t.r().clear(Color3{10, 20, 30});
            t.r().drawTexture(picture, {0, 0, 48, 64}, false, {c.place.w, c.place.h},
                              Affine::translate(c.place.x, c.place.y), kWhite, 255);
            drawn[straight] = t.r().readPixels();
            EXPECT_EQ(t.r().straightDrawCount(), straight ? c.fills + 1 : 0) << "clears filled, and the copy";
        }
        EXPECT_TRUE(drawn[0].rgba == drawn[1].rgba);
    }
}

// The scratch for copies past the edge is made when asked for ahead, or by the first such copy, and
// goes at the second scene switch after it was last asked for or used.
TEST(Renderer, OverhangScratchGoesWhenUnused) {
    SoftTarget t(96, 128);
    engine::OverhangCopy overhang(t.r().sdl());
    EXPECT_FALSE(overhang.makeAskedFor()) << "nothing asked for";
    overhang.prepare(96, 128);
    EXPECT_FALSE(overhang.holdsScratch()) << "made later, not when asked";
    EXPECT_TRUE(overhang.makeAskedFor());
    EXPECT_TRUE(overhang.holdsScratch());
    overhang.sceneSwitched();
    EXPECT_TRUE(overhang.holdsScratch());
    overhang.sceneSwitched();
    EXPECT_FALSE(overhang.holdsScratch());
}
