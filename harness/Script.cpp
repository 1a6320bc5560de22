/*
 * Turns script text into a list of commands, or into one error message. Each line is cut into
 * tokens, then read as a single command or, when it holds a separator, as a set of touch phases
 * whose parts go through the same command parser. The readers share a position in the token list:
 * each moves it past what it consumed, and whatever is left at the end is an error. A helper that
 * fails fills the error string and returns false, and the first failure ends the parse with its
 * line number.
 */
#include "harness/Script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace harness {
namespace {

constexpr double kFrameRate = 60.0;
// Limits that keep a typo ("wait 1e9") from running for hours.
constexpr double kMaxSeconds = 24 * 3600.0;
// 5,184,000 frames, which fits an int, so the casts from long to Command::count lose nothing.
constexpr long kMaxFrames = 24L * 3600 * 60;
constexpr int kMaxDragMoves = 100000;

constexpr int kMaxNth = 9999;

// The quoted flag matters beyond the text: a quoted word is never taken as a command name, number,
// finger or separator.
struct Token {
    std::string text;
    bool quoted = false;
    int nth = 0;  // a quoted path's "#N" suffix; 0 when it has none
};

// The carriage return counts as space because getline strips only the newline, so scripts with
// Windows line ends parse too.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Splits a line into words and "quoted strings"; a '#' outside quotes starts a comment, except right
// after a closing quote and before a digit, where it is the path's #N suffix.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isSpace(c)) { ++i; continue; }
        if (c == '#') break;
        Token tok;
        if (c == '"') {
            tok.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    tok.text += line[i++];
                } else if (q == '"') {
                    closed = true;
                    break;
                } else {
                    tok.text += q;
                }
            }
            if (!closed) { error = "unterminated quoted string"; return false; }
            // "a.png"#2 is a suffix, while "a.png"# note falls through and the '#' then starts a
            // comment.
            if (i + 1 < line.size() && line[i] == '#' && isDigit(line[i + 1])) {
                long n = 0;
                // Clamped at 10000 on each digit, so a long run of digits cannot overflow and
                // still fails the range check below: 99999 ends as 10000.
                for (++i; i < line.size() && isDigit(line[i]); ++i) n = std::min<long>(n * 10 + (line[i] - '0'), kMaxNth + 1);
                if ((i < line.size() && !isSpace(line[i])) || n < 1 || n > kMaxNth) {
                    error = "bad #N after \"" + quotedForMessage(tok.text) + "\": N is a whole number from 1 to " + std::to_string(kMaxNth);
                    return false;
                }
                tok.nth = int(n);
            }
        } else {
            while (i < line.size() && !isSpace(line[i]) && line[i] != '#') tok.text += line[i++];
        }
        out.push_back(std::move(tok));
    }
    return true;
}

bool toNumber(const Token& t, double& out) {
    if (t.quoted || t.text.empty()) return false;
    // strtod sets errno on a range error but never clears it, so an old value would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    out = std::strtod(t.text.c_str(), &end);
    // The whole token must be the number (a NUL inside it is not its end), and it must stay finite
    // once it is a float point.
    return errno == 0 && end == t.text.c_str() + t.text.size() && std::isfinite(out) &&
           std::fabs(out) <= double(std::numeric_limits<float>::max());
}

bool toCount(const Token& t, long& out) {
    double d;
    // The range is checked before the cast, since converting a double that does not fit a long is
    // undefined. "1e3" and "2.0" pass as 1000 and 2; "2.5" fails.
    if (!toNumber(t, d) || d != std::floor(d) || d < 0 || d > double(kMaxFrames)) return false;
    out = long(d);
    return true;
}

// Reads a target starting at tokens[pos]; advances pos past it.
bool readTarget(const std::vector<Token>& tokens, size_t& pos, Target& target, std::string& error) {
    if (pos >= tokens.size()) { error = "missing target (X Y or a quoted picture path)"; return false; }
    if (tokens[pos].quoted) {
        if (tokens[pos].text.empty()) { error = "empty picture path"; return false; }
        target.picture = tokens[pos].text;
        if (tokens[pos].nth > 0) target.nth = tokens[pos].nth;
        ++pos;
        return true;
    }
    double x, y;
    // Both words must exist and be numbers before pos moves; a point always takes two tokens, a
    // picture one.
    if (pos + 1 >= tokens.size() || !toNumber(tokens[pos], x) || !toNumber(tokens[pos + 1], y)) {
        error = "bad target: expected X Y in world points or a quoted picture path";
        return false;
    }
    target.point = {float(x), float(y)};
    pos += 2;
    return true;
}

// An optional "finger=N" at tokens[pos]; advances pos past it.
bool readFinger(const std::vector<Token>& tokens, size_t& pos, int& finger, std::string& error) {
    constexpr std::string_view kPrefix = "finger=";
    // No finger word is not an error: pos and finger stay as they were, which leaves finger 0 by
    // default.
    if (pos >= tokens.size() || tokens[pos].quoted || tokens[pos].text.rfind(kPrefix, 0) != 0) return true;
    const std::string digits = tokens[pos].text.substr(kPrefix.size());
    // Exactly one digit is accepted, which matches kFingers being 10 and keeps the index into
    // parseTouchSet's used array in range. A larger kFingers needs this check changed as well.
    if (digits.size() != 1 || !isDigit(digits[0])) {
        error = "bad '" + quotedForMessage(tokens[pos].text) + "': fingers are 0 to " + std::to_string(kFingers - 1);
        return false;
    }
    finger = digits[0] - '0';
    ++pos;
    return true;
}

struct Keyword {
    const char* name;
    Op op;
};
constexpr Keyword kKeywords[] = {
    {"wait", Op::Wait}, {"frames", Op::Frames}, {"down", Op::Down}, {"move", Op::Move}, {"up", Op::Up},
    {"tap", Op::Tap}, {"drag", Op::Drag}, {"back", Op::Back}, {"pause", Op::Pause}, {"resume", Op::Resume},
    {"lose-context", Op::LoseContext}, {"quit", Op::Quit}, {"screenshot", Op::Screenshot}, {"dump", Op::Dump},
    {"expect-scene", Op::ExpectScene},
};

// Parses the words of one non-empty line.
bool parseCommand(const std::vector<Token>& tokens, Command& cmd, std::string& error) {
    // Needs at least one token: parseScript skips blank lines and parseTouchSet refuses empty
    // phases before calling.
    const Token& head = tokens[0];
    const Keyword* kw = nullptr;
    for (const auto& k : kKeywords)
        if (!head.quoted && head.text == k.name) kw = &k;
    if (!kw) { error = "unknown command '" + quotedForMessage(head.text) + "'"; return false; }
    cmd.op = kw->op;
    size_t pos = 1;
    switch (cmd.op) {
    case Op::Wait: {
        double s;
        if (pos >= tokens.size() || !toNumber(tokens[pos], s) || s < 0 || s > kMaxSeconds) {
            error = "wait needs seconds (a number >= 0)";
            return false;
        }
        cmd.seconds = s;
        ++pos;
        break;
    }
    case Op::Frames: {
        long n;
        if (pos >= tokens.size() || !toCount(tokens[pos], n)) {
            error = "frames needs a whole number >= 0";
            return false;
        }
        cmd.count = int(n);
        ++pos;
        break;
    }
    case Op::Down: case Op::Move: case Op::Up:
        // The order counts, as the finger is looked for where the target ended: in "down 100 200
        // finger=2" pos goes from 1 to 3, then to 4.
        if (!readTarget(tokens, pos, cmd.from, error) || !readFinger(tokens, pos, cmd.finger, error)) return false;
        break;
    case Op::Tap:
        if (!readTarget(tokens, pos, cmd.from, error)) return false;
        break;
    case Op::Drag: {
        if (!readTarget(tokens, pos, cmd.from, error) || !readTarget(tokens, pos, cmd.to, error)) return false;
        // Defaults of 10 moves over half a second. The optional words are positional, so seconds
        // can be given only after a move count: "drag 0 0 100 0 20 1.5" means 20 moves in 1.5
        // seconds.
        cmd.count = 10;
        cmd.seconds = 0.5;
        if (pos < tokens.size()) {
            long n;
            if (!toCount(tokens[pos], n) || n < 1 || n > kMaxDragMoves) {
                error = "drag moves must be a whole number from 1 to " + std::to_string(kMaxDragMoves);
                return false;
            }
            cmd.count = int(n);
            ++pos;
        }
        if (pos < tokens.size()) {
            double s;
            if (!toNumber(tokens[pos], s) || s < 0 || s > kMaxSeconds) {
                error = "drag seconds must be a number >= 0";
                return false;
            }
            cmd.seconds = s;
            ++pos;
        }
        break;
    }
    case Op::Screenshot: case Op::ExpectScene:
        if (pos >= tokens.size() || tokens[pos].text.empty()) {
            error = std::string(kw->name) + (cmd.op == Op::Screenshot ? " needs a file name" : " needs a class name");
            return false;
        }
        // The tokenizer accepts #N after any quoted string, so it has to be refused here or it
        // would be dropped silently.
        if (tokens[pos].nth > 0) {
            error = "#N belongs to picture targets, not to " + std::string(kw->name);
            return false;
        }
        cmd.text = tokens[pos++].text;
        break;
    default:
        break;
    }
    // Catches extra words for every command, including those that take none. It is also what
    // rejects "tap 5 5 finger=1", as tap reads no finger.
    if (pos != tokens.size()) {
        error = "unexpected '" + quotedForMessage(tokens[pos].text) + "' after " + kw->name;
        return false;
    }
    return true;
}

// The semicolon must be a word of its own: in "down 1 2; up 1 2" the token is "2;", which fails as
// a number.
bool isSeparator(const Token& t) { return !t.quoted && t.text == ";"; }

// A line of phases joined by " ; ": each part a down, move or up of its own finger.
bool parseTouchSet(const std::vector<Token>& tokens, Command& cmd, std::string& error) {
    cmd.op = Op::TouchSet;
    bool used[kFingers] = {};
    // The bound is inclusive so that a trailing separator is caught: "up 1 2 ;" has 4 tokens,
    // begin becomes 4, and the empty phase is reported. Without one, begin ends at size + 1 and
    // the loop stops.
    for (size_t begin = 0; begin <= tokens.size();) {
        size_t end = begin;
        while (end < tokens.size() && !isSeparator(tokens[end])) ++end;
        if (end == begin) {
            error = "empty phase around ';'";
            return false;
        }
        const std::vector<Token> part(tokens.begin() + long(begin), tokens.begin() + long(end));
        Command one;
        if (!parseCommand(part, one, error)) return false;
        if (one.op != Op::Down && one.op != Op::Move && one.op != Op::Up) {
            error = "only down, move and up can be joined with ';' ('" + quotedForMessage(part[0].text) + "' cannot)";
            return false;
        }
        // Phases that name no finger are all finger 0, so two of them on one line collide here.
        if (used[one.finger]) {
            error = "finger=" + std::to_string(one.finger) + " twice in one touch set";
            return false;
        }
        used[one.finger] = true;
        cmd.parts.push_back({one.op, one.from, one.finger});
        begin = end + 1;
    }
    return true;
}

bool parseLine(const std::vector<Token>& tokens, Command& cmd, std::string& error) {
    // One separator anywhere makes the whole line a touch set.
    for (const Token& t : tokens)
        if (isSeparator(t)) return parseTouchSet(tokens, cmd, error);
    return parseCommand(tokens, cmd, error);
}

}  // namespace

std::string quotedForMessage(const std::string& text) {
    constexpr std::size_t kShown = 120;
    // Up to 120 bytes pass unchanged; 121 bytes become the first 120 followed by "... (121
    // bytes)".
    if (text.size() <= kShown) return text;
    return text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Target::describe() const {
    // Written as a script would have it, with #N left out for the topmost node.
    if (picture)
        return "\"" + quotedForMessage(*picture) + "\"" + (nth > 1 ? "#" + std::to_string(nth) : std::string());
    std::ostringstream s;
    s << point.x << " " << point.y;
    return s.str();
}

// Rounds to nearest, so 0.5 s is 30 frames and 0.01 s is 1, but 0.008 s is 0.
int framesFor(double seconds) { return int(std::lround(seconds * kFrameRate)); }

ParseResult parseScript(const std::string& text) {
    ParseResult result;
    Script script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        ++number;
        std::vector<Token> tokens;
        std::string error;
        Command cmd;
        cmd.line = number;
        if (!tokenize(line, tokens, error) || (!tokens.empty() && !parseLine(tokens, cmd, error))) {
            result.error = "line " + std::to_string(number) + ": " + error;
            return result;
        }
        if (!tokens.empty()) script.commands.push_back(std::move(cmd));
    }
    // Set only once all lines have parsed; on an error the script stays unset and the commands
    // read so far are discarded.
    result.script = std::move(script);
    return result;
}

}  // namespace harness
