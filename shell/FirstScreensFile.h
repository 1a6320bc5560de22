#pragma once
// Reads the build's list of each level's first pictures (see engine/render/FirstScreens.h) into the
// engine, for every entry that starts the game: the desktop program and the page find the file through
// the harness, the native entry at the top of the asset root it is given.
#include <string>

namespace engine {
struct Engine;
}

namespace shell {

// The list's name at the top of an asset root, beside the packs.
inline constexpr const char* kFirstScreensFile = "first-screens.txt";

// Reads `file` into eng.firstScreens. No file (an empty path, or a build that made no list) reads
// nothing ahead and says nothing; a corrupt or unreadable one logs one line and reads nothing ahead.
// True when a list was read.
bool readFirstScreens(engine::Engine& eng, const std::string& file);

}  // namespace shell
