#pragma once
// Replay scripts: one command a line, parsed up front so a bad line stops the run before it starts.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace runner {

enum class Op {
    Wait, Frames, Down, Move, Up, Tap, Drag, Back, Pause, Resume, LoseContext, Quit, Screenshot, Dump,
    ExpectScene,
};

// Where a touch lands: a point in world points, or the picture a visible node shows.
struct Target {
    std::optional<std::string> picture;
    engine::Vec2 point;
    std::string describe() const;
};

struct Command {
    Op op = Op::Frames;
    int line = 0;         // 1-based line of the script
    Target from, to;      // touch commands use `from`; drag also `to`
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

}  // namespace runner
