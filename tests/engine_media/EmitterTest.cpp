/*
 * Particle emitters are tested from their text description to the pixels they draw. Descriptions
 * are parsed into an EmitterConfig, either directly or through Emitter::create, which also finds
 * the texture. The fixture has no running scene: an emitter is entered by hand and then driven by
 * the engine's clock, and the tests look at particle counts or at a small software-drawn picture.
 * Further helpers build base64 and gzip data for pictures carried inside a description.
 */
#include <gtest/gtest.h>

#include <libdeflate.h>

#include "engine/particles/EmbeddedPicture.h"
#include "engine/particles/Emitter.h"
#include "engine/render/Png.h"
#include "engine/platform/Engine.h"
#include "RenderSupport.h"
#include "TestSupport.h"

using engine::Emitter;
using engine::EmitterConfig;
using engine::Ref;
using media_test::LogCapture;
using media_test::TempDir;
using media_test::writeBytes;

namespace {

// The body is inserted as it is, without escaping, so it must already be well-formed key and value
// elements unless a test wants a broken description.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>\n" +
           body + "</dict></plist>\n";
}

// The keys and value forms the asset generator writes.
const std::string kStar = plist(
    "  <key>maxParticles</key><integer>120</integer>\n"
    "  <key>duration</key><real>-1.0</real>\n"
    "  <key>emissionRate</key><real>85.71428571428571</real>\n"
    "  <key>particleLifespan</key><real>1.4</real>\n"
    "  <key>particleLifespanVariance</key><real>0.4</real>\n"
    "  <key>angleVariance</key><real>360.0</real>\n"
    "  <key>speed</key><real>150.0</real>\n"
    "  <key>gravityy</key><real>-30.0</real>\n"
    "  <key>sourcePositionVariancex</key><real>20.0</real>\n"
    "  <key>startParticleSize</key><real>40.0</real>\n"
    "  <key>finishParticleSize</key><real>10.0</real>\n"
    "  <key>startColorRed</key><real>1.0</real>\n"
    "  <key>startColorGreen</key><real>0.8784313725490196</real>\n"
    "  <key>finishColorAlpha</key><real>0.0</real>\n"
    "  <key>sparkleTwist</key><real>3.0</real>\n"
    "  <key>textureFileName</key><string>star-particle.png</string>\n");

// Members are destroyed in reverse order, so the engine goes before the directory its files point
// into.
struct EmitterFixture : ::testing::Test {
    TempDir dir;
    engine::Engine eng{{960, 1280}};
    EmitterFixture() {
        eng.files.setAssetRoot(dir / "assets");
        eng.files.setWritableDir(dir / "data");
    }
    // The pool is shared by the whole process. Emptying it here, before the members are destroyed,
    // frees leftover nodes while their engine still exists.
    ~EmitterFixture() override { engine::AutoreleasePool::instance().drain(); }
    // Runs n frames of 1/60 s on the emitter's timer; returns the particle count after each.
    std::vector<std::size_t> run(Emitter& e, int n) {
        // Entry i is the count after frame i + 1, so back() is the state at the end of the run.
        // The emitter must have been entered first.
        std::vector<std::size_t> counts;
        for (int i = 0; i < n; ++i) {
            eng.clock.update(1.0 / 60);
            counts.push_back(e.particleCount());
        }
        return counts;
    }
    Ref<Emitter> started(EmitterConfig cfg) {
        Ref<Emitter> e(engine::Node::make<Emitter>(eng, cfg));
        engine::AutoreleasePool::instance().drain();  // the Ref alone owns it: it goes when the Ref does
        // Called by hand because the emitter has no parent scene to enter it.
        e->onEnter();
        return e;
    }
};

}  // namespace

// kStar also carries a key that no check reads, sparkleTwist, and still parses, so an extra key
// does not spoil a description.
TEST(EmitterConfig, ReadsTheDescriptionKeys) {
    const auto cfg = engine::parseEmitterConfig(kStar);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->maxParticles, 120);
    EXPECT_FLOAT_EQ(cfg->duration, -1);
    EXPECT_FLOAT_EQ(cfg->emissionRate, 85.714286f);
    EXPECT_FLOAT_EQ(cfg->life, 1.4f);
    EXPECT_FLOAT_EQ(cfg->lifeVar, 0.4f);
    EXPECT_FLOAT_EQ(cfg->angle, 90) << "absent keys keep their defaults";
    EXPECT_FLOAT_EQ(cfg->angleVar, 360);
    EXPECT_FLOAT_EQ(cfg->gravity.y, -30);
    EXPECT_FLOAT_EQ(cfg->posVar.x, 20);
    EXPECT_FLOAT_EQ(cfg->startSize, 40);
    EXPECT_FLOAT_EQ(cfg->endSize, 10);
    EXPECT_FLOAT_EQ(cfg->startColor.g, 0.87843137f);
    EXPECT_FLOAT_EQ(cfg->endColor.a, 0);
    EXPECT_EQ(cfg->textureFile, "star-particle.png");
    EXPECT_FALSE(cfg->additive);
    EXPECT_FALSE(cfg->radiusMode);
    // A description with one single key is enough; everything else falls back to defaults.
    const auto glow = engine::parseEmitterConfig(plist("<key>blendFuncDestination</key><integer>1</integer>"));
    ASSERT_TRUE(glow);
    EXPECT_TRUE(glow->additive);
}

// The cases cover broken XML, a wrong root content, values of the wrong type, and numbers that
// parse but are out of range or not finite. The cut of 30 characters takes the closing tags and
// the ".png" before them, so the text ends in the middle of the last string. Each must give an
// empty result instead of a partly filled config.
TEST(EmitterConfig, RejectsMalformedDescriptions) {
    const std::string bad[] = {
        "",
        "garbage",
        "<plist><array/></plist>",
        kStar.substr(0, kStar.size() - 30),
        plist("<key>maxParticles</key><string>many</string>"),
        plist("<key>maxParticles</key><integer>50000000</integer>"),
        plist("<key>maxParticles</key><integer>-3</integer>"),
        plist("<key>speed</key><real>fast</real>"),
        plist("<key>speed</key><real>inf</real>"),
        plist("<key>gravityx</key><dict/>"),
        plist("<key>textureFileName</key><integer>4</integer>"),
        plist("<key>emitterType</key><integer>2</integer>"),
    };
    for (const auto& text : bad) EXPECT_FALSE(engine::parseEmitterConfig(text)) << text;
}

TEST_F(EmitterFixture, EmitsAtItsRateUntilItsDurationEnds) {
    EmitterConfig cfg;
    cfg.maxParticles = 100;
    cfg.emissionRate = 30;
    cfg.life = 1;
    cfg.duration = 0.5f;
    Ref<Emitter> e = started(cfg);
    auto counts = run(*e, 30);  // the first half second
    // 30 a second for 0.5 s makes 15, and none has died yet because each lives 1 s. The margin of
    // 1 allows for rounding at the frame edges.
    EXPECT_NEAR(double(counts.back()), 15, 1);
    EXPECT_FALSE(e->isActive());
    counts = run(*e, 30);
    EXPECT_LE(counts.back(), 16u) << "nothing new after the duration";
    // The last particle is born by 0.5 s and dead by 1.5 s; the 100 frames so far reach 1.67 s.
    counts = run(*e, 40);
    EXPECT_EQ(counts.back(), 0u) << "every particle lives out its life";

    e->resetSystem();
    EXPECT_TRUE(e->isActive());
    // Six frames are 0.1 s, enough for about three births at this rate.
    counts = run(*e, 6);
    EXPECT_GT(counts.back(), 0u);
    e->stopSystem();
    // Stopping ends births only, so particles already out may remain; the count just must not rise
    // from here.
    const std::size_t at = e->particleCount();
    counts = run(*e, 3);
    EXPECT_LE(counts.back(), at);
}

TEST_F(EmitterFixture, NeverExceedsMaxParticles) {
    EmitterConfig cfg;
    cfg.maxParticles = 5;
    // About 16 births would fall due in the first frame alone, over three times the limit. With a
    // life of 10 s none dies during the 20 frames, so the count must also stay at 5 once reached.
    cfg.emissionRate = 1000;
    cfg.life = 10;
    Ref<Emitter> e = started(cfg);
    for (std::size_t n : run(*e, 20)) EXPECT_LE(n, 5u);
    EXPECT_EQ(e->particleCount(), 5u);
}

TEST_F(EmitterFixture, SameSeedSameParticles) {
    EmitterConfig cfg;
    // The 90 frames are 1.5 s and give at most about 180 births, so the limit does not cut in and
    // hide differences between seeds.
    cfg.maxParticles = 200;
    cfg.emissionRate = 120;
    cfg.life = 0.5f;
    cfg.lifeVar = 0.45f;  // how long each one lives is random, so the counts show the random source
    auto runWithSeed = [&](uint64_t seed) {
        // The seed is set before the emitter exists, so whatever it draws from the engine's random
        // source comes from the same starting point in each run.
        eng.random.reseed(seed);
        Ref<Emitter> e = started(cfg);
        return run(*e, 90);
    };
    const auto a = runWithSeed(11), b = runWithSeed(11), c = runWithSeed(12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// A description that cannot be read still yields a usable emitter, so callers need no null check;
// it just emits nothing, and the log names the path.
TEST_F(EmitterFixture, BadDescriptionGivesAQuietEmitter) {
    writeBytes(dir / "assets/fx/bad.plist", "<plist><dict><key>maxParticles</key>");
    LogCapture log;
    for (const char* path : {"fx/bad.plist", "fx/missing.plist"}) {
        Ref<Emitter> e(Emitter::create(eng, path));
        engine::AutoreleasePool::instance().drain();
        ASSERT_TRUE(e);
        e->onEnter();
        e->resetSystem();  // even when the game restarts it
        run(*e, 30);
        EXPECT_EQ(e->particleCount(), 0u) << path;
        EXPECT_TRUE(log.any(path));
    }
}

TEST_F(EmitterFixture, LoadsItsTextureBesideTheDescription) {
    writeBytes(dir / "assets/fx/star.plist", kStar);
    LogCapture log;
    Ref<Emitter> e(Emitter::create(eng, "fx/star.plist"));
    EXPECT_EQ(e->config().maxParticles, 120);
    EXPECT_EQ(e->picturePath(), "fx/star.plist");
    // The texture name is resolved against the description's own folder, giving
    // fx/star-particle.png. The cache holds an entry for it even though the file does not exist.
    EXPECT_TRUE(eng.textures.contains("fx/star-particle.png"));
    EXPECT_TRUE(log.any("fx/star-particle.png")) << "missing texture named in the log";
}

// Particles stay where they were born when the emitter moves on: a trail, not a cloud dragged along.
TEST_F(EmitterFixture, MovingTheEmitterLeavesItsParticlesBehind) {
    // A tenth of the 960 by 1280 canvas in each direction, so the 100-point particle covers about
    // 10 pixels.
    media_test::SoftTarget screen(96, 128);
    EmitterConfig cfg;
    // With one particle allowed and a life of 10 s, no second one can be born at the new position
    // and light it up.
    cfg.maxParticles = 1;
    cfg.emissionRate = 1000;
    cfg.life = 10;
    cfg.speed = 0;
    cfg.startSize = cfg.endSize = 100;
    cfg.startColor = cfg.endColor = {1, 0, 0, 1};
    Ref<Emitter> e = started(cfg);
    e->setPosition(200, 200);
    run(*e, 2);
    ASSERT_EQ(e->particleCount(), 1u);
    e->setPosition(700, 1000);
    e->visit(screen.r(), engine::Affine::identity(), 255);
    const engine::Image img = screen.r().readPixels();
    // at() takes fractions measured from the top, while node positions count from the bottom,
    // hence 1 - y / 1280. The two places lie far more than a particle's size apart, so one cannot
    // cover the other.
    EXPECT_EQ(media_test::at(img, 200.0f / 960, 1 - 200.0f / 1280), (engine::Color3{255, 0, 0}));
    EXPECT_EQ(media_test::at(img, 700.0f / 960, 1 - 1000.0f / 1280), (engine::Color3{0, 0, 0}));
}

namespace {

// Three bytes make 24 bits, written as four digits of 6 bits. Absent bytes at the end count as
// zero and their digits become '='. A single byte 255 gives 63 and 48, so "/w==".
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
        // A full line is 64 digits plus the line break, 65 characters. Digits come in fours, so
        // the length meets 64 exactly, then 129, and so on. The decoder has to skip these breaks.
        if (out.size() % 65 == 64) out += '\n';  // wrapped, as editors write it
    }
    return out;
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    // The bound is the largest size the result can have, so compression cannot fail for lack of
    // room; the resize below trims the buffer to the size really written.
    std::vector<uint8_t> out(libdeflate_gzip_compress_bound(c, bytes.size()));
    out.resize(libdeflate_gzip_compress(c, bytes.data(), bytes.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

engine::Image testPicture() {
    engine::Image img{3, 2, {}};
    // Red climbs from 0 to 200 while blue falls from 255 to 55, so the six pixels all differ and a
    // swapped or shifted one shows up in a comparison.
    for (int i = 0; i < 6; ++i) img.rgba.insert(img.rgba.end(), {uint8_t(40 * i), 200, uint8_t(255 - 40 * i), 255});
    return img;
}

}  // namespace

TEST(EmbeddedPicture, DecodesBase64OfPlainOrGzippedPng) {
    const engine::Image img = testPicture();
    const std::vector<uint8_t> png = engine::encodePNG(img);
    std::vector<uint8_t> cutGzip = gzip(png);
    // Half a stream still starts with a valid gzip header, so the failure has to be noticed during
    // unpacking.
    cutGzip.resize(cutGzip.size() / 2);
    struct Case {
        const char* what;
        std::string text;
        bool decodes;
    };
    const Case cases[] = {
        {"gzip'd", base64(gzip(png)), true},
        {"plain", base64(png), true},
        {"not base64", "%%%not*base64", false},
        {"gzip cut short", base64(cutGzip), false},
        {"not a picture", base64(gzip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const auto out = engine::decodeEmbeddedPicture(c.text);
        EXPECT_EQ(out.has_value(), c.decodes) << c.what;
        // EXPECT does not end the test, so this guard keeps a failed decode from being
        // dereferenced.
        if (out && c.decodes) {
            EXPECT_TRUE(out->rgba == img.rgba) << c.what;
        }
    }
}

// The named file is absent, so the picture comes from the description's own data and is cached
// under the description's path with the key name appended. Finding the picture inside counts as
// success: neither emitter may log a missing file.
TEST_F(EmitterFixture, UsesThePictureCarriedInsideWhenTheFileIsMissing) {
    const std::string data = base64(gzip(engine::encodePNG(testPicture())));
    writeBytes(dir / "assets/fx/inside.plist",
               plist("<key>maxParticles</key><integer>10</integer>"
                     "<key>textureFileName</key><string>inside.png</string>"
                     "<key>textureImageData</key><string>" + data + "</string>"));
    LogCapture log;
    Ref<Emitter> e(Emitter::create(eng, "fx/inside.plist"));
    Ref<Emitter> again(Emitter::create(eng, "fx/inside.plist"));
    ASSERT_TRUE(eng.textures.contains("fx/inside.plist#textureImageData"));
    const auto tex = eng.textures.get("fx/inside.plist#textureImageData");
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->image().rgba, testPicture().rgba);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// Radius mode: particles sit on a circle round the emitter and turn about it.
TEST_F(EmitterFixture, RadiusModeCirclesTheEmitter) {
    // Equal largest and smallest radius keep the particle at 200 points throughout, and the end
    // alpha of 1 keeps it from fading out while it turns.
    const auto cfg = engine::parseEmitterConfig(plist(
        "<key>emitterType</key><integer>1</integer><key>maxParticles</key><integer>1</integer>"
        "<key>emissionRate</key><real>1000</real><key>particleLifespan</key><real>10</real>"
        "<key>angle</key><real>0</real><key>maxRadius</key><real>200</real><key>minRadius</key><real>200</real>"
        "<key>rotatePerSecond</key><real>90</real><key>startParticleSize</key><real>80</real>"
        "<key>finishParticleSize</key><real>80</real><key>finishColorAlpha</key><real>1</real>"));
    ASSERT_TRUE(cfg);
    EXPECT_TRUE(cfg->radiusMode);
    Ref<Emitter> e = started(*cfg);
    e->setPosition(480, 640);
    run(*e, 1);
    ASSERT_EQ(e->particleCount(), 1u);
    auto litAt = [&](float x, float y) {
        // A fresh target for each look, so that what an earlier call drew cannot be mistaken for
        // the particle. Drawing does not advance the clock, so several looks see the same moment.
        media_test::SoftTarget screen(96, 128);
        e->visit(screen.r(), engine::Affine::identity(), 255);
        return media_test::at(screen.r().readPixels(), x / 960, 1 - y / 1280) != engine::Color3{0, 0, 0};
    };
    // At angle 0 the particle sits on the left: 480 - 200 = 280. It is 80 points wide, so it
    // reaches 40 points from its centre and leaves the emitter's own position dark.
    EXPECT_TRUE(litAt(280, 640)) << "born 200 points from the emitter";
    EXPECT_FALSE(litAt(480, 640));
    run(*e, 60);  // a quarter turn counter-clockwise: from the left of the emitter to below it
    // 60 frames at 90 degrees a second turn it to 640 - 200 = 440. A frame more or less is 1.5
    // degrees, about 5 points, well inside the particle.
    EXPECT_TRUE(litAt(480, 440));
    EXPECT_FALSE(litAt(280, 640));
}

TEST_F(EmitterFixture, ADescriptionIsReadOncePerScene) {
    const std::string path = "fx/star.plist";
    writeBytes(dir / ("assets/" + path), kStar);
    Ref<Emitter> first(Emitter::create(eng, path));
    const int particles = first->config().maxParticles;
    // The changed file says 1, so the first reading must differ from it or the checks below would
    // prove nothing.
    ASSERT_GT(particles, 1);
    // Changed on disk: emitters made before the next scene switch still share the first read.
    const std::string key = "<key>maxParticles</key>";
    std::string changed = kStar;
    const auto at = changed.find(key);
    ASSERT_NE(at, std::string::npos);
    // Steps over the opening tag after the key, so valueStart is the first digit of 120; the
    // replacement runs up to the next '<' and leaves the tags alone.
    const auto valueStart = changed.find('>', changed.find('<', at + key.size())) + 1;
    changed.replace(valueStart, changed.find('<', valueStart) - valueStart, "1");
    writeBytes(dir / ("assets/" + path), changed);
    Ref<Emitter> second(Emitter::create(eng, path));
    EXPECT_EQ(second->config().maxParticles, particles);
    // Stands in for the scene switch. The remembered description is dropped even though two
    // emitters made from it are still alive.
    eng.releaseUnusedPictures();
    Ref<Emitter> third(Emitter::create(eng, path));
    EXPECT_EQ(third->config().maxParticles, 1);

    LogCapture log;
    writeBytes(dir / "assets/fx/broken.plist", "<plist><dict><key>");
    // Each emitter's Ref ends within its own round, so the single log line shows that the failed
    // read itself is remembered, not that an emitter is shared.
    for (int i = 0; i < 3; ++i) Ref<Emitter> quiet(Emitter::create(eng, "fx/broken.plist"));
    EXPECT_EQ(log.count("fx/broken.plist"), 1) << "one read, one log line";
}
