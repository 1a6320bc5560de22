#pragma once
// The game as a platform's Java side runs it: its rendering thread makes a drawing surface, then
// draws frame after frame and hands over touches, the back key and the app's trips to the
// background. The first surface makes the engine, its drawing target and the application object and
// runs the launch; a later one means the graphics context was lost and made again.
// Every call must come from the thread whose surface started the game, and none but drawFrame after
// the game asked to end: any other is refused with one log line (the engine has no locks). Surfaces
// larger than Host::kMaxSurfaceSide a side are refused too.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"

namespace engine {
struct Engine;
}

class NativeGame {
public:
    // Where the pictures and sounds are and where progress and photos go. Only before the first
    // surface; without it the build's asset pack and the per-user data directory are used. The build's
    // list of each level's first pictures (first-screens.txt) is read from the top of the asset root,
    // beside the packs: without it nothing is read ahead.
    static void setDirectories(std::string assetRoot, std::string writableDir);
    // A drawing surface of width x height pixels was made.
    static void surfaceCreated(int width, int height);
    // The surface has a new size: touches are read in it from now on.
    static void surfaceChanged(int width, int height);
    // Runs one frame and draws it. False once the game has asked to end (the platform then closes).
    static bool drawFrame();
    // One phase of a set of touches: ids and points in surface pixels (origin top-left).
    static void touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& points);
    static void backKey();
    static void pause();
    static void resume();
    static bool isRunning();
    // The running game's engine (null before the first surface), for the test harness that looks
    // inside the game through the same library.
    static engine::Engine* runningEngine();
};
