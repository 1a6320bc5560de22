#pragma once
// Makes the list of the pictures each level's first scene (and the level selection) asks for as it
// opens, by opening each of them headless in turn: `pebbletown --list-first-screens FILE`, which the
// build runs so that the list always follows the scenes' code.
#include <string>
#include <vector>

#include "engine/platform/Engine.h"
#include "engine/render/FirstScreens.h"
#include "harness/Session.h"

namespace harness {

// The scenes the list holds: every level's first scene, then the selection they are opened from.
std::vector<std::string> firstScreenScenes();
// Opens each scene at once and plays its first frames, recording the pictures it asks for. Scenes the
// table does not know are left out of the list, with their names in `unknown`.
engine::FirstScreens listFirstScreens(engine::Engine& eng, Session& session, const std::vector<std::string>& scenes,
                                      std::vector<std::string>& unknown);

// Reads the build's list into eng.firstScreens: beside the program, installed, or at the top of the asset
// pack (the browser's start pack carries it). No list (a build that made none) reads nothing ahead and
// says nothing; a corrupt one is logged and ignored. True when a list was read.
bool readFirstScreens(engine::Engine& eng, const std::string& assets);

}  // namespace harness
