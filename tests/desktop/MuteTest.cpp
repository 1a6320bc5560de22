// The player's mute: M in the window silences music and effects, survives the game's own volume
// changes, and lasts only for the run (nothing of it is stored for the next one).
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/storage/Settings.h"
#include "harness/Session.h"

namespace {

class Mute : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        std::filesystem::remove_all(dir_);
        eng_.openStorage("/nonexistent-assets", dir_);
        std::string error;
        ASSERT_TRUE(host_.open(engine::Host::Mode::Headless, 96, 128, "mute test", error)) << error;
        ASSERT_TRUE(eng_.audio.open()) << "the dummy audio driver should open";
    }
    void TearDown() override {
        eng_.audio.close();
        engine::setLogToStderr(true);
    }
    const std::string dir_ = ::testing::TempDir() + "pebble-mute-test";
    engine::Host host_{{960, 1280}};
    engine::Engine eng_{{960, 1280}};
    harness::Trace trace_;
    harness::Session session_{eng_, host_, trace_, false};
};

TEST_F(Mute, SilencesEverythingUntilUnmutedForThisRunOnly) {
    eng_.audio.setMusicVolume(0.5f);
    const int gameVolume = Mix_VolumeMusic(-1);
    ASSERT_GT(gameVolume, 0);
    session_.toggleMute();
    EXPECT_TRUE(eng_.audio.isMuted());
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(Mix_Volume(0, -1), 0);
    // The game changes its music volume while muted: still silent, and the new volume comes back.
    eng_.audio.setMusicVolume(0.7f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    // The run ends muted: nothing is stored, so the next run starts with its sound.
    ASSERT_TRUE(session_.flushStorage());
    {
        engine::Settings stored;
        stored.open(dir_ + "/" + engine::Engine::kSettingsFile);
        EXPECT_FALSE(stored.has("muted"));
        EXPECT_FALSE(stored.isDirty());
    }
    session_.toggleMute();
    EXPECT_FALSE(eng_.audio.isMuted());
    EXPECT_EQ(Mix_VolumeMusic(-1), int(0.7f * MIX_MAX_VOLUME + 0.5f));
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
}

}  // namespace
