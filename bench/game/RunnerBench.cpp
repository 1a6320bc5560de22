// The headless runner as people and tests start it, and the whole game played through.
//   runner_version      baseline: launching the program to print its version and end;
//   runner_first_frame  launching it headless to the first frame drawn (a script of one frame), then ending;
//   playthrough_runner  all ten levels, one runner process a shipped script, on one data dir;
//   playthrough         the same scripts played in-process, without the process launches.
// simulated_s: seconds of game time a play-through covers (its frames at 1/60 s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "GameDriver.h"
#include "engine/core/Log.h"

extern char** environ;

namespace {

// Runs the runner with these arguments, its output thrown away; false unless it exits 0.
bool runRunner(const std::vector<std::string>& args) {
    std::vector<std::string> all{benchgame::runnerPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runnerVersion(benchmark::State& st) {
    for (auto _ : st)
        if (!runRunner({"--version"})) st.SkipWithError("pebbletown --version failed");
}

void runnerFirstFrame(benchmark::State& st) {
    benchgame::TempDir dir;
    const std::string script = dir.path() + "first-frame.txt";
    std::ofstream(script) << "frames 1\n";
    const std::vector<std::string> args{"--headless", "--draw-every-frame", "--assets", benchgame::assetDir(),
                                        "--data-dir", dir.path() + "data", "--script", script};
    for (auto _ : st)
        if (!runRunner(args)) st.SkipWithError("the runner failed to show its first frame");
}

// The runner arguments that replay one shipped level script.
std::vector<std::string> runnerArgs(const std::string& replay, const std::string& dataDir) {
    std::vector<std::string> args{"--headless", "--assets", benchgame::assetDir(), "--data-dir", dataDir,
                                  "--script", benchgame::replayPath(replay)};
    const auto& o = benchgame::loadReplay(replay).options;
    if (!o.startScene.empty()) args.insert(args.end(), {"--start-scene", o.startScene});
    for (const auto& [key, value] : o.settings) args.insert(args.end(), {"--set-setting", key + "=" + value});
    return args;
}

const std::vector<benchgame::Replay>& replays() {
    static const std::vector<benchgame::Replay> all = benchgame::loadPlayThrough();
    return all;
}

void playThroughRunner(benchmark::State& st) {
    std::vector<std::string> paths;
    for (const auto& r : replays()) paths.push_back(r.path);
    for (auto _ : st) {
        st.PauseTiming();
        benchgame::TempDir data;
        std::vector<std::vector<std::string>> runs;
        for (const auto& p : paths) runs.push_back(runnerArgs(p, data.path()));
        st.ResumeTiming();
        for (const auto& args : runs)
            if (!runRunner(args)) st.SkipWithError("a level script failed under the runner");
    }
    st.counters["simulated_s"] = benchgame::playThrough(replays());
}

void playThroughInProcess(benchmark::State& st) {
    double simulated = 0;
    for (auto _ : st) simulated = benchgame::playThrough(replays());
    st.counters["simulated_s"] = simulated;
}

}  // namespace

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    benchmark::RegisterBenchmark("runner_version", runnerVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("runner_first_frame", runnerFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("playthrough_runner", playThroughRunner)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("playthrough", playThroughInProcess)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
