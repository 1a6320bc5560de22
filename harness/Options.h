#pragma once
// The command line of the desktop program, which the page also takes (as its URL's arguments).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

struct Options {
    std::string assets;            // empty: the build's pack, then ./assets
    std::string dataDir;           // empty: the per-user data directory
    bool headless = false;
    std::string scriptPath;        // "-" is stdin
    std::string tracePath;
    std::optional<std::pair<int, int>> frameSize;
    uint64_t seed = 1;
    std::vector<std::pair<std::string, std::string>> settings;  // --set-setting K=V, in order
    std::string startScene;
    long monkeyEvents = 0;
    uint64_t monkeySeed = 1;
    bool drawEveryFrame = false;
    bool demo = false;             // --demo, or implied by --demo-script
    std::string demoScript;        // empty: the shipped whole-game script
    bool fullscreen = false;       // window: start fullscreen
    bool stretch = false;          // window: stretch the picture over the window instead of bars
    std::string checkAssets;       // --check-assets DIR: report on that pack and exit
    std::string listFirstScreens;  // --list-first-screens FILE: write the levels' first pictures and exit
    bool allowMissingAssets = false;
    std::string logLevel;          // error, warn, info or debug; empty: info
    std::string renderer = "auto"; // window: auto, software or gpu
    std::string frameTimesPath;    // window: each drawn frame's time in ms, one a line, written at the end
    bool help = false, version = false;

    // Surface size handed to the start entry; a window of 0 x 0 is sized to fit the display.
    std::pair<int, int> surfaceSize() const {
        return frameSize ? *frameSize : (headless ? std::pair{960, 1280} : std::pair{0, 0});
    }
};

struct OptionsResult {
    std::optional<Options> options;
    std::string error;
};

OptionsResult parseOptions(const std::vector<std::string>& args);
const char* usageText();

}  // namespace harness
