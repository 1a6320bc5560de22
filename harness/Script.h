#pragma once
// Replay scripts: one command a line, parsed up front so a bad line stops the run before it starts.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace harness {

enum class Op {
    Wait, Frames, Down, Move, Up, Tap, Drag, Back, Pause, Resume, LoseContext, Quit, Screenshot, Dump,
    ExpectScene,
    TouchSet,  // several down/move/up phases joined on one line with " ; "
};

// A word of a script as messages quote it: a long one (a runaway line of megabytes) is cut, with its
// size, so that neither the console nor the trace receives it whole.
std::string quotedForMessage(const std::string& text);

// Fingers a script can use; each is its own touch id (finger N is id N).
constexpr int kFingers = 10;

// Where a touch lands: a point in world points, or the picture a visible node shows (the nth of
// those nodes counted from the topmost, "path"#N).
struct Target {
    std::optional<std::string> picture;
    int nth = 1;
    engine::Vec2 point;
    std::string describe() const;
};

// One phase of one finger.
struct TouchPart {
    Op op = Op::Down;  // Down, Move or Up
    Target at;
    int finger = 0;
};

struct Command {
    Op op = Op::Frames;
    int line = 0;         // 1-based line of the script
    Target from, to;      // touch commands use `from`; drag also `to`
    int finger = 0;       // down, move, up
    std::vector<TouchPart> parts;  // TouchSet, in the order written
    double seconds = 0;   // wait, drag
    int count = 0;        // frames, drag moves
    std::string text;     // screenshot file, expected scene class
};

struct Script {
    std::vector<Command> commands;
};

// Either the parsed script or a message naming the first bad line ("line 3: ...").
struct ParseResult {
    std::optional<Script> script;
    std::string error;
};

ParseResult parseScript(const std::string& text);

// Frames that `seconds` of simulated time take at 60 frames a second (rounded to whole frames).
int framesFor(double seconds);

}  // namespace harness
