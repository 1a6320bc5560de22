/*
 * Settles which script a demo run plays and where its data goes. The constructor fills in the
 * script path and data dir of the options it is given, keeps a data dir that was already named,
 * and stops at the first failure with the reason in error_. A script joined from the play files
 * stays in composed_; parse later cuts a script to its first process and drops the screenshots.
 * The destructor deletes the temporary data dir, so the object must outlive the run that uses it.
 */
#include "runner/Demo.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>

#include "app/Levels.h"
#include "harness/Paths.h"

namespace runner {
namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A new, empty directory under the system's temp dir.
std::string makeTempDir(std::string& error) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        error = "no temporary directory: " + ec.message();
        return {};
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::ostringstream name;
        name << "pebbletown-demo-" << std::hex << random();
        const fs::path dir = base / name.str();
        // create_directory returns false with no error when the directory already exists. Such a
        // clash goes round again with another random name, so an existing directory is not taken
        // over and later deleted.
        if (fs::create_directory(dir, ec)) return dir.string();
        if (ec) break;  // not a name clash: trying other names will not help
    }
    error = "cannot make a data dir under " + base.string() + (ec ? ": " + ec.message() : std::string());
    return {};
}

// "# --- restart ---", with or without spaces between the parts: where the next process of a replay
// starts.
bool isRestartLine(const std::string& line) {
    // The parts are matched in turn with optional spaces before each. For "#---restart---" the
    // position goes 0, 1, 4, 11, 14, which is the line's length, so it matches; other text after
    // the last part makes it fail. A trailing '\r' counts as a space.
    size_t at = 0;
    auto skipSpaces = [&] {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    };
    for (const std::string_view part : {"#", "---", "restart", "---"}) {
        skipSpaces();
        if (line.compare(at, part.size(), part) != 0) return false;
        at += part.size();
    }
    skipSpaces();
    return at == line.size();
}

}  // namespace

std::string Demo::playDir() {
    // This file sits in runner/ of the source tree; the build passes its absolute path.
    const fs::path source = fs::path(__FILE__);
    const std::string installed = harness::installedPlayDir();
    // A source path of /src/runner/Demo.cpp gives /src/levels/play. A relative one gives an empty
    // path, which the loop skips.
    for (const fs::path& dir : {fs::path(installed), source.is_absolute() ? source.parent_path().parent_path() / "levels" / "play" : fs::path(),
                                fs::path("levels") / "play"}) {
        if (!dir.empty() && isFile(dir / "start.txt")) return dir.lexically_normal().string();
    }
    return {};
}

std::string Demo::composeScript(const std::string& playDir, std::string& error) {
    std::string text;
    auto append = [&](const std::string& name) {
        const fs::path path = fs::path(playDir) / name;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        // An empty file sets the fail bit on content and not on in, so it counts as read.
        if (in) content << in.rdbuf();
        if (!in || in.bad()) {
            error = "cannot read " + path.string();
            return false;
        }
        text += content.str();
        // Without this a file lacking a final newline would run its last command into the first
        // line of the next file.
        if (!text.empty() && text.back() != '\n') text += '\n';
        return true;
    };
    if (!append("start.txt")) return {};
    for (const LevelRow& row : kLevelRows)
        if (!append("level" + std::to_string(row.number) + ".txt") || !append("level_end.txt")) return {};
    return text;
}

Demo::Demo(harness::Options& o) {
    if (!o.demoScript.empty()) {
        o.scriptPath = o.demoScript;
    } else {
        const std::string dir = playDir();
        if (dir.empty()) {
            error_ = "--demo: no play scripts of the levels (looked for levels/play beside the pack, in the source "
                     "tree and under the working directory); name a script with --demo-script FILE";
            return;
        }
        composed_ = composeScript(dir, error_);
        if (composed_.empty()) {
            error_ = "--demo: " + error_;
            return;
        }
        // Only a label for messages: the text to play is already in composed_, and this string is
        // not a path that can be opened.
        o.scriptPath = dir + " (the levels' play scripts)";
    }
    if (o.dataDir.empty()) {
        tempDir_ = makeTempDir(error_);
        if (tempDir_.empty()) {
            error_ = "--demo: " + error_;
            return;
        }
        o.dataDir = tempDir_;
    }
}

Demo::~Demo() {
    // Empty when the data dir came from the options, so a directory the player named is left
    // alone.
    if (tempDir_.empty()) return;
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
}

harness::ParseResult Demo::parse(const std::string& text) {
    std::istringstream in(text);
    std::string line, firstRun;
    while (std::getline(in, line) && !isRestartLine(line)) firstRun += line + "\n";
    // Only the tail has been cut off, so lines counted from the start still match the text passed
    // in.
    harness::ParseResult result = harness::parseScript(firstRun);
    if (result.script) {
        auto& commands = result.script->commands;
        commands.erase(std::remove_if(commands.begin(), commands.end(),
                                      [](const harness::Command& c) { return c.op == harness::Op::Screenshot; }),
                       commands.end());
    }
    return result;
}

}  // namespace runner
