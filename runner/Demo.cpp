#include "runner/Demo.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>

#include "runner/Paths.h"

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
        if (fs::create_directory(dir, ec)) return dir.string();
        if (ec) break;  // not a name clash: trying other names will not help
    }
    error = "cannot make a data dir under " + base.string() + (ec ? ": " + ec.message() : std::string());
    return {};
}

// "# --- restart ---", with or without spaces between the parts: where the next process of a replay
// starts.
bool isRestartLine(const std::string& line) {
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

std::string Demo::shippedScript() {
    // This file sits in runner/ of the source tree; the build passes its absolute path.
    const fs::path source = fs::path(__FILE__);
    if (!source.is_absolute()) return {};
    return (source.parent_path().parent_path() / "tests" / "replay" / "game" / "all_levels.txt").string();
}

Demo::Demo(Options& o) {
    if (!o.demoScript.empty()) {
        script_ = o.demoScript;
    } else {
        // The installed copy, then the source tree's, then one under the working directory (a checkout
        // without the build).
        std::string looked;
        for (const std::string& c :
             {installedDemoScript(), shippedScript(), std::string("tests/replay/game/all_levels.txt")}) {
            if (c.empty()) continue;
            if (isFile(c)) {
                script_ = c;
                break;
            }
            looked += (looked.empty() ? "" : ", ") + c;
        }
        if (script_.empty()) {
            error_ = "--demo: no whole-game script (looked for " + looked + "); name one with --demo-script FILE";
            return;
        }
    }
    o.scriptPath = script_;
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
    if (tempDir_.empty()) return;
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
}

ParseResult Demo::parse(const std::string& text) {
    std::istringstream in(text);
    std::string line, firstRun;
    while (std::getline(in, line) && !isRestartLine(line)) firstRun += line + "\n";
    ParseResult result = parseScript(firstRun);
    if (result.script) {
        auto& commands = result.script->commands;
        commands.erase(std::remove_if(commands.begin(), commands.end(),
                                      [](const Command& c) { return c.op == Op::Screenshot; }),
                       commands.end());
    }
    return result;
}

}  // namespace runner
