#pragma once
// Where the program finds what it ships with: the picture pack and the window's icon. An installed
// program keeps them under <prefix>/share beside its <prefix>/bin; a build tree keeps them beside the
// program. Looking next to the program first means a copied or installed program keeps its pictures.
#include <string>
#include <vector>

namespace harness {

// The folder the running program is in (empty when it cannot be told).
std::string programDir();
// Asset folders to try, best first, for a program in `programDir`: the installed pack, the pack beside
// the program, the pack this build generated, ./assets.
std::vector<std::string> assetCandidates(const std::string& programDir);
// The first candidate that is a folder (the last one when none is).
std::string defaultAssets();
// The game's pack index (every path it asks for, with the pictures' sizes), or empty when none is found.
std::string packIndexPath();
// The pictures each level's first screen asks for, as the build listed them (first-screens.txt): beside
// the program or installed with it, else at the top of the asset pack (the browser's); empty when none
// is found.
std::string firstScreensPath(const std::string& assets);
// The levels' play scripts --demo plays, as installed (<prefix>/share/pebbletown/play), or empty when
// the program is not installed.
std::string installedPlayDir();
// The game's own pages (privacy.html, about.html): <prefix>/share/pebbletown/pages installed, <bin>/pages
// in the build folder; empty when none is found.
std::string pagesDir();
// The window's icon, or empty when none is found.
std::string iconPath();

}  // namespace harness
