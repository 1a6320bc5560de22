/*
 * Loads replay scripts and plays them against a real engine on a headless host. loadReplay turns
 * one script file into options and commands; a GameRun built from those options opens storage,
 * host and launch in a fixed order, then play feeds the commands to its session. playThrough
 * chains a list of replays over one shared data directory, so what one run saves is there for the
 * next. Errors in loading or setup end the program through fatal, while play hands script errors
 * back to its caller.
 */
#include "GameDriver.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/Entry.h"
#include "app/RunState.h"
#include "shell/SceneTable.h"
#include "scenes/SelectionScene.h"

namespace benchgame {
namespace {

// Each level's shipped replay scripts, played in order from a fresh data dir. Level 2 is two scenes,
// feeding then toys, each with its own script.
const std::vector<std::string> kLevelScripts[] = {
    {"care/baby_spa.txt"},
    {"care/baby_feeding.txt", "care/baby_toys.txt"},
    {"dressup/level3_birthday.txt"},
    {"dressup/level4_snowman_twice.txt"},
    {"dressup/level5_school.txt"},
    {"household/level6.txt"},
    {"household/level7.txt"},
    {"dressup/level8_office.txt"},
    {"dressup/level9_wedding.txt"},
    {"household/level10.txt"},
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fatal("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The words of the first "# args:" line (the level scripts quote nothing in it).
std::vector<std::string> argsLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    const std::string marker = "# args:";
    while (std::getline(lines, line)) {
        // The marker counts only at the very start of a line; rfind from position 0 looks nowhere
        // else.
        if (line.rfind(marker, 0) != 0) continue;
        std::istringstream words(line.substr(marker.size()));
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        return args;
    }
    return {};
}

// Stores the --set-setting values as an earlier run would have left them.
void presetSettings(engine::Engine& eng, const harness::Options& o) {
    // Only the exact words true and false become bools; other values go through std::stoi, which
    // throws unless they start with a number.
    for (const auto& [key, value] : o.settings) {
        if (value == "true" || value == "false") eng.settings.setBool(key, value == "true");
        else eng.settings.setInt(key, std::stoi(value));
    }
    if (!o.settings.empty() && !eng.settings.flush()) fatal("cannot store the preset settings");
}

}  // namespace

void fatal(const std::string& message) {
    std::fprintf(stderr, "game bench: %s\n", message.c_str());
    std::exit(1);
}

std::string replayPath(const std::string& path) { return std::string(PEBBLE_SOURCE_DIR) + "/tests/replay/" + path; }

Replay loadReplay(const std::string& path) {
    const std::string text = readFile(replayPath(path));
    auto options = harness::parseOptions(argsLine(text));
    if (!options.options) fatal(path + ": " + options.error);
    auto parsed = harness::parseScript(text);
    if (!parsed.script) fatal(path + ": " + parsed.error);
    return Replay{path, std::move(*options.options), std::move(*parsed.script)};
}

const std::vector<std::string>& levelScripts(int level) {
    // The check must come before the lookup: level 1 sits at index 0 and level 10 at index 9.
    if (level < 1 || level > 10) fatal("no level " + std::to_string(level));
    return kLevelScripts[level - 1];
}

std::vector<Replay> loadPlayThrough() {
    std::vector<Replay> all;
    for (int level = 1; level <= 10; ++level)
        for (const auto& path : levelScripts(level)) all.push_back(loadReplay(path));
    return all;
}

std::string assetDir() { return PEBBLE_DEFAULT_ASSETS; }
std::string runnerPath() { return PEBBLE_RUNNER; }

TempDir::TempDir() {
    // mkdtemp fills in the six X in place, so they must end a writable string; the closing slash,
    // to which file names are appended, comes afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "pebble-game-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fatal("cannot make a temporary directory");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

GameRun::GameRun(const harness::Options& o, const std::string& dataDir) {
    harness::Options headless = o;
    headless.headless = true;  // the frame size of a headless run, as the replay tests have it
    const auto [w, h] = headless.surfaceSize();
    eng_.random.reseed(o.seed);
    eng_.openStorage(assetDir(), dataDir);
    // Needs the storage opened above, and comes before pebbleNativeInit so that the presets are
    // stored before the launch runs.
    presetSettings(eng_, o);
    std::string error;
    if (!host_.open(engine::Host::Mode::Headless, w, h, "Pebble Town", error)) fatal(error);
    eng_.renderer = host_.renderer();
    eng_.waitForWritesEachFrame = true;  // as the headless runner: the photo is on disk at the frame's end
    eng_.audio.open();
    pebbleNativeInit(eng_, host_.pixelWidth(), host_.pixelHeight());
    if (!o.startScene.empty()) {
        engine::Scene* first = makeScene(eng_, o.startScene);
        if (!first) fatal("unknown scene class " + o.startScene);
        eng_.stage.replaceScene(first);
        eng_.stage.endFrame();
    }
    session_ = std::make_unique<harness::Session>(eng_, host_, trace_, false);
}

// Members go in reverse order of declaration, so session_ is destroyed while the engine, host and
// trace it was built on still exist.
GameRun::~GameRun() = default;

// A `to` past the end stops at the last command. A script that ends the game early counts as
// success and its remaining commands are not run; error is written only when the result is false.
bool GameRun::play(const harness::Script& script, std::size_t from, std::size_t to, std::string& error) {
    for (std::size_t i = from; i < to && i < script.commands.size(); ++i) {
        const harness::Command& cmd = script.commands[i];
        if (cmd.op == harness::Op::Screenshot || cmd.op == harness::Op::Dump) continue;
        const auto r = session_->run(cmd);
        if (r.outcome == harness::Session::Outcome::Ended) return true;
        if (r.outcome != harness::Session::Outcome::Go) {
            error = r.message;
            return false;
        }
    }
    return true;
}

// Works by exclusion: a non-empty name missing from kShell counts as a level, so a new shell
// screen must be added there.
bool isLevelScene(const std::string& sceneClass) {
    static constexpr const char* kShell[] = {"GDPRScene", "MainScene", "SelectionScene", "PopUp", "LastScene"};
    if (sceneClass.empty()) return false;
    for (const char* shell : kShell)
        if (sceneClass == shell) return false;
    return true;
}

double playThrough(const std::vector<Replay>& replays, PictureWork* work) {
    // Done once, before the loop, so run-wide values carry over from one replay to the next just
    // as the files in data do.
    resetRunWideValues();
    TempDir data;
    double simulated = 0;
    for (const auto& replay : replays) {
        // Made inside the loop so that each run is gone before the next is built, since only one
        // may exist.
        GameRun run(replay.options, data.path());
        std::string error;
        if (!run.playAll(replay.script, error)) fatal(replay.path + ": " + error);
        run.finish();
        simulated += run.engine().time;
        if (work) {
            // Reads still under way would be missing from the totals taken below.
            run.engine().pictureReader.waitForReads();
            const auto written = run.engine().photoWriter.work();
            const auto read = run.engine().pictureReader.work();
            work->written += written.written;
            work->writeSeconds += written.seconds;
            work->decoded += read.decoded;
            work->shrunkFromWrites += read.shrunkFromWrites;
            work->readSeconds += read.seconds;
            work->photoReadSeconds += read.shrunkSeconds;
        }
    }
    return simulated;
}

void resetRunWideValues() { runState.reset(); }

}  // namespace benchgame
