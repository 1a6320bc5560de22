#pragma once
// Every screen of the game by class name; the runner's --start-scene and the frame's scene changes use
// the same table. The functions are declared in the frame (app/SceneLookup.h) so that screens can
// switch scenes without including this folder.
#include "app/SceneLookup.h"
