#pragma once
// Drives the whole game in-process the way the headless runner does: a host with SDL's software
// surface, an engine, the launch, an optional start scene, then the commands of a shipped replay
// script. The game benchmarks build their states (a level's finished frame, a busy moment, a whole
// play-through) with it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Design.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "harness/Options.h"
#include "harness/Script.h"
#include "harness/Session.h"
#include "harness/Trace.h"

namespace benchgame {

// Prints the message and ends the program: a benchmark built on a broken state measures nothing.
[[noreturn]] void fatal(const std::string& message);

// A replay script with the runner arguments of its "# args:" line.
struct Replay {
    std::string path;  // relative to tests/replay
    harness::Options options;
    harness::Script script;
};

// tests/replay/<path> in the source tree.
std::string replayPath(const std::string& path);
// Reads tests/replay/<path>; a missing file or a bad line is fatal.
Replay loadReplay(const std::string& path);

// The shipped scripts that play level `level` (1-10) to its end, in order.
const std::vector<std::string>& levelScripts(int level);
// Every level's scripts, level 1 to 10: one play-through of the whole game.
std::vector<Replay> loadPlayThrough();

// The generated asset pack of this build and the runner program beside it.
std::string assetDir();
std::string runnerPath();

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One game run as the runner sets it up headless. Only one may exist at a time: the engine it makes
// is the running one.
class GameRun {
public:
    GameRun(const harness::Options& options, const std::string& dataDir);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Runs commands [from, to) of the script. Screenshots and dumps are test aids, not play, and are
    // skipped. False with a message when the script fails (a missing target, a wrong scene).
    bool play(const harness::Script& script, std::size_t from, std::size_t to, std::string& error);
    bool playAll(const harness::Script& script, std::string& error) {
        return play(script, 0, script.commands.size(), error);
    }
    // Ends the run as the platform's exit does: unflushed settings go to disk.
    void finish() { session_->flushStorage(); }

    engine::Engine& engine() { return eng_; }
    engine::Host& host() { return host_; }
    harness::Session& session() { return *session_; }
    std::string sceneClass() const { return session_->runningSceneClass(); }

private:
    engine::Host host_{kDesignSize};  // made before the engine and gone after it, as in the runner
    engine::Engine eng_{kDesignSize};
    harness::Trace trace_;  // never opened: the benchmarks keep no trace
    std::unique_ptr<harness::Session> session_;
};

// True for the scene classes of the ten levels, false for the shell's screens (consent, main menu,
// selection, popup, photo wall).
bool isLevelScene(const std::string& sceneClass);

// Plays a whole play-through on one fresh data dir, from the values a new process starts with.
// Returns the simulated seconds it took; a failing script is fatal.
// The picture worker's totals over a play-through: photos written, pictures read and shrunk.
struct PictureWork {
    int written = 0, decoded = 0, shrunkFromWrites = 0;
    double writeSeconds = 0, readSeconds = 0, photoReadSeconds = 0;
};
double playThrough(const std::vector<Replay>& replays, PictureWork* work = nullptr);

// Puts the process-wide game values back to what a fresh process starts with, so one process can play
// the game again from the start.
void resetRunWideValues();

}  // namespace benchgame
