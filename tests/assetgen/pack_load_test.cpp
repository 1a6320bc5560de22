// Loads every file of the generated asset pack the way the game's engine reads it: pictures through
// SDL_image, property lists through pugixml, sounds through SDL_mixer (effects as chunks, .mp3 files
// also through the music API). Sounds must not be silent.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace {

const std::string kPack = PEBBLE_TEST_ASSET_DIR;

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::vector<std::string> packPaths() {
    std::vector<std::string> paths;
    std::ifstream in(kPack + "/manifest-paths.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(line);
    return paths;
}

// Root mean square of a 16-bit chunk, as a fraction of full scale.
double rms(const Mix_Chunk& chunk) {
    const auto* samples = reinterpret_cast<const int16_t*>(chunk.abuf);
    const size_t count = chunk.alen / sizeof(int16_t);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / double(count)) / 32768.0 : 0.0;
}

class Pack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

TEST_F(Pack, EveryFileLoads) {
    const auto paths = packPaths();
    ASSERT_FALSE(paths.empty()) << "no " << kPack << "/manifest-paths.txt: build the assets target";
    int pictures = 0, lists = 0, sounds = 0;
    for (const auto& rel : paths) {
        SCOPED_TRACE(rel);
        const std::string full = kPack + "/" + rel;
        if (endsWith(rel, ".png")) {
            SDL_Surface* s = IMG_Load(full.c_str());
            ASSERT_NE(s, nullptr) << IMG_GetError();
            EXPECT_GT(s->w, 0);
            EXPECT_GT(s->h, 0);
            SDL_FreeSurface(s);
            ++pictures;
        } else if (endsWith(rel, ".plist")) {
            pugi::xml_document doc;
            const auto result = doc.load_file(full.c_str());
            ASSERT_TRUE(result) << result.description();
            EXPECT_TRUE(doc.child("plist").child("dict"));
            ++lists;
        } else {
            Mix_Chunk* chunk = Mix_LoadWAV(full.c_str());
            ASSERT_NE(chunk, nullptr) << Mix_GetError();
            EXPECT_GT(rms(*chunk), 0.003) << "silent";
            Mix_FreeChunk(chunk);
            if (endsWith(rel, ".mp3")) {
                Mix_Music* music = Mix_LoadMUS(full.c_str());
                EXPECT_NE(music, nullptr) << Mix_GetError();
                if (music) Mix_FreeMusic(music);
            }
            ++sounds;
        }
    }
    // The engine's own test assets hold every kind.
    EXPECT_GT(pictures, 0);
    EXPECT_GT(lists, 0);
    EXPECT_GT(sounds, 0);
}

}  // namespace
