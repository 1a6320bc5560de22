#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/audio/Audio.h"
#include "engine/storage/Files.h"
#include "TestSupport.h"

using engine::Audio;
using engine::AudioEvent;
using media_test::LogCapture;
using media_test::TempDir;
using media_test::writeBytes;

namespace {

// A short PCM WAV tone; its format fields can be set to what no sound card plays.
struct WavFormat {
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
};
std::string wavTone(float seconds, WavFormat f = {}) {
    const int n = int(seconds * 22050.0f);
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    for (int i = 0; i < n; ++i) data += u16(uint16_t(int16_t(8000 * std::sin(i * 0.06))));
    const uint16_t align = uint16_t(f.channels * f.bits / 8);
    return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(f.channels) +
           u32(f.rate) + u32(f.rate * align) + u16(align) + u16(f.bits) + "data" + u32(uint32_t(data.size())) + data;
}

std::string describe(const AudioEvent& e) {
    std::string s = e.kind + " " + e.op + " " + e.path + (e.loop ? " loop" : "");
    // Rounding keeps a float just below 0.7 from printing as 69.
    if (e.op == "volume") s += " " + std::to_string(int(std::lround(e.value * 100)));
    return s;
}

// Runs with SDL's dummy audio driver (a working device that plays into nothing) and with a driver that
// does not exist (no device at all): the game-facing behaviour and the reported events must not differ.
class AudioModes : public ::testing::TestWithParam<const char*> {
protected:
    TempDir dir;
    engine::Files files;
    // The driver must be in the environment before a test calls open().
    AudioModes() {
        ::setenv("SDL_AUDIODRIVER", GetParam(), 1);
        files.setAssetRoot(dir / "assets");
        files.setWritableDir(dir / "data");
        writeBytes(dir / "assets/sounds/a.wav", wavTone(0.05f));
        writeBytes(dir / "assets/sounds/loop.mp3", wavTone(0.3f));  // content decides, not the name
        writeBytes(dir / "assets/music/bg.wav", wavTone(0.5f));
    }
    // Cleared again so that the choice does not leak into later tests of the same process.
    ~AudioModes() override { ::unsetenv("SDL_AUDIODRIVER"); }
    bool deviceExpected() const { return std::string(GetParam()) == "dummy"; }
};

}  // namespace

TEST_P(AudioModes, PlaysStopsAndReportsTheSameWithOrWithoutADevice) {
    LogCapture log;
    Audio audio(files);
    EXPECT_EQ(audio.open(), deviceExpected());
    if (!deviceExpected()) {
        EXPECT_TRUE(log.any("silent"));
    }
    std::vector<std::string> events;
    std::vector<unsigned> ids;
    audio.setEventSink([&](const AudioEvent& e) {
        events.push_back(describe(e));
        // Ids are collected from the events so that they can be compared with those playEffect
        // returned.
        if (e.kind == "sound" && e.op == "play") ids.push_back(e.id);
    });
    // Only the addresses serve as owners; the equal values do not matter.
    const int sceneA = 0, sceneB = 0;

    audio.playMusic("music/bg.wav", true);
    audio.setMusicVolume(0.7f);
    EXPECT_TRUE(audio.isMusicPlaying());
    const unsigned once = audio.playEffect("sounds/a.wav");
    audio.setOwner(&sceneA);
    const unsigned loopA = audio.playEffect("sounds/loop.mp3", true);
    audio.setOwner(&sceneB);
    const unsigned loopB = audio.playEffect("sounds/loop.mp3", true);
    // A missing file still gets an id and a play event, and its loop belongs to sceneB like any
    // other.
    const unsigned missing = audio.playEffect("sounds/missing.wav", true);
    EXPECT_TRUE(log.any("sounds/missing.wav") || !deviceExpected());
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    EXPECT_TRUE(audio.isEffectPlaying(loopB));
    // Ends loopA alone, with one stop event; loopB has another owner and plays on.
    audio.stopLoopsOf(&sceneA);
    EXPECT_FALSE(audio.isEffectPlaying(loopA));
    EXPECT_TRUE(audio.isEffectPlaying(loopB));
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    // Two loops end here, loopB and the missing one, so two stop events follow in the order the
    // loops were started.
    audio.stopLoopsOf(&sceneB);
    EXPECT_FALSE(audio.isEffectPlaying(loopB));
    audio.stopAllEffects();
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    // Stopping the music does not reset its volume.
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.7f);

    EXPECT_EQ(ids, (std::vector<unsigned>{once, loopA, loopB, missing}));
    for (unsigned id : ids) EXPECT_NE(id, 0u);
    EXPECT_EQ(std::set<unsigned>(ids.begin(), ids.end()).size(), ids.size()) << "ids are distinct";
    // Events without a path, such as pauseAll, keep the trailing space that describe() puts before
    // it.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "music play music/bg.wav loop",
                          "music volume music/bg.wav loop 70",
                          "sound play sounds/a.wav",
                          "sound play sounds/loop.mp3 loop",
                          "sound play sounds/loop.mp3 loop",
                          "sound play sounds/missing.wav loop",
                          "sound pauseAll ",
                          "sound resumeAll ",
                          "sound stop sounds/loop.mp3 loop",
                          "music pause music/bg.wav loop",
                          "music resume music/bg.wav loop",
                          "sound stop sounds/loop.mp3 loop",
                          "sound stop sounds/missing.wav loop",
                          "sound stopAll ",
                          "music stop music/bg.wav loop",
                      }));
    audio.close();
}

TEST_P(AudioModes, MissingMusicAndPreloadCarryOn) {
    LogCapture log;
    Audio audio(files);
    audio.open();
    audio.preloadEffect("sounds/none.wav");
    audio.playMusic("music/none.ogg", false);
    EXPECT_TRUE(audio.isMusicPlaying()) << "what the game asked for, whatever the device";
    audio.stopMusic();
    if (deviceExpected()) {
        EXPECT_TRUE(log.any("music/none.ogg"));
        EXPECT_TRUE(log.any("sounds/none.wav"));
    }
    // An unknown id must be harmless; reaching the end of the test is the check.
    audio.stopEffect(12345);  // an id that never played
}

// Decoded effects go with the scenes that used them: one no scene since the one before the last used is
// freed at a switch, one used in every scene stays, a loop still playing stays until it stops; a
// missing file stays remembered (logged once), and an effect freed is decoded again when played.
TEST_P(AudioModes, DecodedEffectsGoWithTheirScenes) {
    if (!deviceExpected()) GTEST_SKIP() << "nothing is decoded without a device";
    writeBytes(dir / "assets/sounds/click.wav", wavTone(0.05f));
    LogCapture log;
    Audio audio(files);
    ASSERT_TRUE(audio.open());
    const unsigned own = audio.playEffect("sounds/a.wav");  // the level's own sound
    audio.preloadEffect("sounds/click.wav");
    const unsigned loop = audio.playEffect("sounds/loop.mp3", true);
    audio.preloadEffect("sounds/none.wav");
    EXPECT_EQ(audio.effectsHeld(), 3u);
    const int missingLines = log.count("sounds/none.wav");
    audio.stopEffect(own);  // over (the device plays in real time)
    audio.sceneSwitched();  // the level leaves; its successor's init ran before the switch
    EXPECT_EQ(audio.effectsHeld(), 3u);
    audio.preloadEffect("sounds/click.wav");
    audio.sceneSwitched();
    EXPECT_EQ(audio.effectsHeld(), 2u) << "a.wav went; the click is used, the loop still plays";
    audio.stopEffect(loop);
    audio.preloadEffect("sounds/click.wav");
    audio.sceneSwitched();
    EXPECT_EQ(audio.effectsHeld(), 1u) << "the stopped loop went";
    audio.preloadEffect("sounds/none.wav");
    EXPECT_EQ(log.count("sounds/none.wav"), missingLines) << "a missing file is reported once";
    audio.preloadEffect("sounds/a.wav");
    EXPECT_EQ(audio.effectsHeld(), 2u) << "decoded again";
}

// An effect is held as 16-bit samples at the mixer's rate and channel count: one in that format (the
// pack's) as its file's samples, one of another format converted once to that size, not more.
TEST_P(AudioModes, EffectsAreHeldAtTheMixersFormat) {
    if (!deviceExpected()) GTEST_SKIP() << "without a device nothing is decoded";
    static_assert(Audio::kMixRate == 22050 && Audio::kMixChannels == 1, "the cases below are written for it");
    const struct {
        const char* name;
        WavFormat format;
        double seconds;  // how long the 11025 samples of wavTone(0.5) play in that format
    } cases[] = {
        {"the-packs", {1, 22050, 16}, 0.5},
        {"cd-stereo", {2, 44100, 16}, 0.125},
        {"low-rate", {1, 11025, 16}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("sounds/") + c.name + ".wav";
        writeBytes(dir / ("assets/" + path), wavTone(0.5f, c.format));
        Audio audio(files);
        ASSERT_TRUE(audio.open());
        audio.preloadEffect(path);
        ASSERT_EQ(audio.effectsHeld(), 1u);
        const double expected = c.seconds * Audio::kMixRate * Audio::kMixChannels * 2;
        EXPECT_NEAR(double(audio.effectBytes()), expected, expected * 0.02);
        audio.close();
        EXPECT_EQ(audio.effectBytes(), 0u);
    }
}

TEST_P(AudioModes, AnEffectMayComeAsItsCompressedCopy) {
    if (!deviceExpected()) GTEST_SKIP() << "without a device nothing is loaded";
    // Only the copy (the browser's pack): it is read. Both (a bad copy beside a good WAV): the WAV is.
    writeBytes(dir / "assets/sounds/only-copy.wav.mp3", wavTone(0.05f));
    writeBytes(dir / "assets/sounds/both.wav", wavTone(0.05f));
    writeBytes(dir / "assets/sounds/both.wav.mp3", "not a sound at all");
    LogCapture log;
    Audio audio(files);
    ASSERT_TRUE(audio.open());
    audio.preloadEffect("sounds/only-copy.wav");
    audio.preloadEffect("sounds/both.wav");
    audio.preloadEffect("sounds/neither.wav");
    EXPECT_FALSE(log.any("only-copy")) << "the compressed copy was not read";
    EXPECT_FALSE(log.any("both.wav")) << "the copy was read although the WAV is there";
    EXPECT_TRUE(log.any("sounds/neither.wav"));
    audio.close();
}

// The mixer's WAV reader takes a file's format on trust and its converter divides by it (63232
// channels stopped the program): a format no sound card plays is refused with a log line, as an effect
// and as music, and a plausible one still plays.
TEST_P(AudioModes, AFormatNoSoundCardPlaysIsRefused) {
    if (!deviceExpected()) GTEST_SKIP() << "without a device nothing is loaded";
    const struct {
        const char* name;
        WavFormat format;
        bool plays;
    } cases[] = {
        {"stereo", {2, 44100, 16}, true},     {"eight-channels", {8, 48000, 8}, true},
        {"no-channels", {0, 22050, 16}, false}, {"many-channels", {63232, 8000, 8}, false},
        {"nine-channels", {9, 22050, 16}, false}, {"no-rate", {1, 0, 16}, false},
        {"twelve-bit", {1, 22050, 12}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("sounds/") + c.name + ".wav";
        writeBytes(dir / ("assets/" + path), wavTone(0.05f, c.format));
        LogCapture log;
        Audio audio(files);
        ASSERT_TRUE(audio.open());
        audio.preloadEffect(path);
        EXPECT_EQ(audio.effectsHeld(), c.plays ? 1u : 0u);
        audio.playMusic(path, false);
        EXPECT_EQ(log.any(c.name), !c.plays);
        audio.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AudioModes, ::testing::Values("dummy", "pebble-no-such-driver"));
