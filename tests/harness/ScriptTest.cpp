/*
 * Checks the script language from text to commands: parseScript must give either a list of
 * commands or an error that names the line. Tests of good single lines go through a helper that
 * hands back the one parsed command, while the tests of line numbers and of errors call the parser
 * directly. The last test covers how a wait in seconds becomes a number of frames.
 */
#include <gtest/gtest.h>

#include "harness/Script.h"

using harness::Op;
using harness::parseScript;

namespace {

// Parses a line that must hold exactly one command. It returns a value, so it cannot use the
// ASSERT macros, which return void; on failure it records the problem and hands back a default
// command, and the calling test carries on.
harness::Command only(const std::string& line) {
    auto r = parseScript(line);
    EXPECT_TRUE(r.script) << line << ": " << r.error;
    if (!r.script || r.script->commands.size() != 1) {
        ADD_FAILURE() << "expected one command from: " << line;
        return {};
    }
    return r.script->commands[0];
}

}  // namespace

TEST(Script, ReadsEveryCommand) {
    struct Case { const char* line; Op op; double seconds; int count; const char* text; };
    // Each row is checked in all four fields, so it also proves that a command leaves the ones it
    // does not use at zero or empty.
    const Case cases[] = {
        {"wait 1.5", Op::Wait, 1.5, 0, ""},
        {"wait 0", Op::Wait, 0, 0, ""},
        {"frames 7", Op::Frames, 0, 7, ""},
        {"back", Op::Back, 0, 0, ""},
        {"pause", Op::Pause, 0, 0, ""},
        {"resume", Op::Resume, 0, 0, ""},
        {"lose-context", Op::LoseContext, 0, 0, ""},
        {"quit", Op::Quit, 0, 0, ""},
        {"dump", Op::Dump, 0, 0, ""},
        {"screenshot shot.png", Op::Screenshot, 0, 0, "shot.png"},
        {"screenshot \"my shot.png\"", Op::Screenshot, 0, 0, "my shot.png"},
        {"expect-scene MainScene", Op::ExpectScene, 0, 0, "MainScene"},
        {"  wait 2   # a comment", Op::Wait, 2, 0, ""},
    };
    for (const auto& c : cases) {
        auto cmd = only(c.line);
        EXPECT_EQ(cmd.op, c.op) << c.line;
        EXPECT_DOUBLE_EQ(cmd.seconds, c.seconds) << c.line;
        EXPECT_EQ(cmd.count, c.count) << c.line;
        EXPECT_EQ(cmd.text, c.text) << c.line;
    }
}

TEST(Script, TargetsArePointsOrQuotedPictures) {
    auto tap = only("tap 480 640.5");
    EXPECT_EQ(tap.op, Op::Tap);
    EXPECT_FALSE(tap.from.picture);
    EXPECT_FLOAT_EQ(tap.from.point.x, 480);
    EXPECT_FLOAT_EQ(tap.from.point.y, 640.5f);

    // Spaces and '#' inside quotes belong to the path.
    auto down = only("down \"3 baby spa scene/tub #2.png\"");
    ASSERT_TRUE(down.from.picture);
    EXPECT_EQ(*down.from.picture, "3 baby spa scene/tub #2.png");

    // A picture target takes one word and a point takes two, so here the end point starts right
    // after the closing quote.
    auto drag = only("drag \"selection/1.png\" 100 200");
    EXPECT_EQ(drag.op, Op::Drag);
    EXPECT_EQ(*drag.from.picture, "selection/1.png");
    EXPECT_FLOAT_EQ(drag.to.point.y, 200);
    EXPECT_EQ(drag.count, 10);       // default moves
    EXPECT_DOUBLE_EQ(drag.seconds, 0.5);

    // After the points (1,2) and (3,4) come the optional number of moves, then the seconds.
    auto slow = only("drag 1 2 3 4 25 2.5");
    EXPECT_EQ(slow.count, 25);
    EXPECT_DOUBLE_EQ(slow.seconds, 2.5);
}

TEST(Script, FingersAndNthPictures) {
    struct Case { const char* line; Op op; int finger; const char* picture; int nth; };
    // '#' picks the Nth picture only when it touches the closing quote and a digit follows. After
    // a space, or with a space behind it, it starts a comment and nth stays 1. The finger defaults
    // to 0.
    const Case cases[] = {
        {"down 1 2", Op::Down, 0, nullptr, 1},
        {"move 1 2 finger=3", Op::Move, 3, nullptr, 1},
        {"up \"a b.png\" finger=9", Op::Up, 9, "a b.png", 1},
        {"down \"others/next.png\"#2 finger=1", Op::Down, 1, "others/next.png", 2},
        {"tap \"others/next.png\"#12", Op::Tap, 0, "others/next.png", 12},
        {"tap \"x.png\"#1  # the topmost", Op::Tap, 0, "x.png", 1},
        {"tap \"x.png\" #2 is a comment", Op::Tap, 0, "x.png", 1},
        {"tap \"x.png\"# also a comment", Op::Tap, 0, "x.png", 1},
    };
    for (const auto& c : cases) {
        auto cmd = only(c.line);
        EXPECT_EQ(cmd.op, c.op) << c.line;
        EXPECT_EQ(cmd.finger, c.finger) << c.line;
        // A point target has no picture and its row holds a null pointer; both sides become "" so
        // that they compare equal.
        EXPECT_EQ(cmd.from.picture.value_or(""), c.picture ? c.picture : "") << c.line;
        EXPECT_EQ(cmd.from.nth, c.nth) << c.line;
    }
    auto drag = only("drag \"a.png\"#3 \"b.png\"#2 4");
    EXPECT_EQ(drag.from.nth, 3);
    EXPECT_EQ(drag.to.nth, 2);
    EXPECT_EQ(drag.count, 4);
    EXPECT_EQ(drag.from.describe(), "\"a.png\"#3");
}

TEST(Script, PhasesJoinedBySemicolonsAreOneTouchSet) {
    // The parts keep the order in which they were written, and each has its own finger and target.
    // The trailing comment must not become part of the last phase.
    auto set = only("down 300 600 finger=0 ; move \"a.png\"#2 finger=1 ; up 5 6 finger=7  # two fingers");
    EXPECT_EQ(set.op, Op::TouchSet);
    ASSERT_EQ(set.parts.size(), 3u);
    EXPECT_EQ(set.parts[0].op, Op::Down);
    EXPECT_EQ(set.parts[0].finger, 0);
    EXPECT_FLOAT_EQ(set.parts[0].at.point.x, 300);
    EXPECT_EQ(set.parts[1].op, Op::Move);
    EXPECT_EQ(set.parts[1].finger, 1);
    EXPECT_EQ(set.parts[1].at.picture.value_or(""), "a.png");
    EXPECT_EQ(set.parts[1].at.nth, 2);
    EXPECT_EQ(set.parts[2].op, Op::Up);
    EXPECT_EQ(set.parts[2].finger, 7);
    EXPECT_FLOAT_EQ(set.parts[2].at.point.y, 6);

    // A ';' inside a quoted path is part of the path, not a join.
    auto quoted = only("down \"a ; b.png\"");
    EXPECT_EQ(quoted.op, Op::Down);
    EXPECT_EQ(quoted.from.picture.value_or(""), "a ; b.png");
}

TEST(Script, KeepsLineNumbersAcrossCommentsAndBlankLines) {
    auto r = parseScript("# header\n\nwait 1\n   \n# more\ntap 1 2\r\nback\n");
    ASSERT_TRUE(r.script) << r.error;
    ASSERT_EQ(r.script->commands.size(), 3u);
    EXPECT_EQ(r.script->commands[0].line, 3);
    EXPECT_EQ(r.script->commands[1].line, 6);
    EXPECT_EQ(r.script->commands[2].line, 7);
}

TEST(Script, BadLinesNameTheLine) {
    struct Case { std::string script; const char* expected; };
    // Scripts are std::string because one row holds a NUL byte; its explicit length of 7 keeps the
    // text behind that byte. In "down 1 2 ; down 3 4" neither phase names a finger, so both fall
    // to finger 0 and clash. A drag takes no finger, so "finger=1" is read where the number of
    // moves belongs.
    const Case cases[] = {
        {"jump 3", "line 1: unknown command 'jump'"},
        {"wait 1\nwait", "line 2:"},
        {"wait -1", "line 1:"},
        {"wait abc", "line 1:"},
        {"wait nan", "line 1:"},
        {"wait 1e12", "line 1:"},
        {"frames 2.5", "line 1:"},
        {"frames -3", "line 1:"},
        {"tap 100", "line 1: bad target"},
        {"tap", "line 1: missing target"},
        {"tap \"\"", "line 1: empty picture path"},
        {"tap \"open.png", "line 1: unterminated"},
        {"tap 1 2 3", "line 1: unexpected '3'"},
        {"tap 1e300 5", "line 1: bad target"},
        {std::string("tap \0 5", 7), "line 1: bad target"},
        {"drag 1 2", "line 1:"},
        {"drag 1 2 3 4 0", "line 1: drag moves"},
        {"drag 1 2 3 4 5 -1", "line 1: drag seconds"},
        {"back now", "line 1: unexpected 'now'"},
        {"screenshot", "line 1: screenshot needs a file name"},
        {"expect-scene", "line 1: expect-scene needs a class name"},
        {"\n\n\"wait\" 1", "line 3: unknown command"},
        {"down 1 2 finger=10", "line 1: bad 'finger=10'"},
        {"down 1 2 finger=-1", "line 1: bad 'finger=-1'"},
        {"up 1 2 finger=", "line 1: bad 'finger='"},
        {"down 1 2 finger=1 finger=2", "line 1: unexpected 'finger=2'"},
        {"tap 1 2 finger=1", "line 1: unexpected 'finger=1'"},
        {"drag 1 2 3 4 finger=1", "line 1: drag moves"},
        {"tap \"a.png\"#0", "line 1: bad #N"},
        {"tap \"a.png\"#2x", "line 1: bad #N"},
        {"tap \"a.png\"#99999999999999999999", "line 1: bad #N"},
        {"screenshot \"a.png\"#2", "line 1: #N belongs to picture targets"},
        {"down 1 2 ; tap 3 4", "line 1: only down, move and up can be joined"},
        {"down 1 2 ; down 3 4", "line 1: finger=0 twice"},
        {"down 1 2 ;", "line 1: empty phase"},
        {"; down 1 2", "line 1: empty phase"},
        {"down 1 2 ; ; up 1 2 finger=1", "line 1: empty phase"},
        {"down 1 2 ; up 1 finger=1", "line 1: bad target"},
    };
    for (const auto& c : cases) {
        auto r = parseScript(c.script);
        // One bad line rejects the whole script, even when the lines before it are good, as in
        // "wait 1\nwait".
        EXPECT_FALSE(r.script) << c.script;
        EXPECT_EQ(r.error.rfind(c.expected, 0), 0u) << c.script << " gave: " << r.error;
    }
}

TEST(Script, WaitRoundsToWholeFrames) {
    EXPECT_EQ(harness::framesFor(0), 0);
    EXPECT_EQ(harness::framesFor(1), 60);
    EXPECT_EQ(harness::framesFor(0.2), 12);
    // At 60 frames a second, 0.008 s is 0.48 of a frame and rounds down to none, while 0.009 s is
    // 0.54 and rounds up to one.
    EXPECT_EQ(harness::framesFor(0.008), 0);
    EXPECT_EQ(harness::framesFor(0.009), 1);
}
