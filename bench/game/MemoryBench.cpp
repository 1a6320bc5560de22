// Memory over ten consecutive play-throughs of all ten levels in one process. After each play-through
// it reads the resident size, its peak so far (/proc/self/status) and the heap in use (mallinfo2):
//   peak_rss_mb                     the highest resident size of the whole run;
//   rss_first_mb, rss_last_mb       resident size after the first and after the tenth play-through;
//   heap_first_mb, heap_last_mb     heap in use after the first and after the tenth;
//   photos_written, photo_write_s   the picture worker's photo writes in the first play-through;
//   pictures_decoded, photos_shrunk_from_writes, picture_read_s, photo_read_s   its reads ahead
//                                   there (the last: the photo wall's photos).
// Nothing should grow after the first play-through: what a play-through takes it gives back.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "GameDriver.h"
#include "engine/core/Log.h"

namespace {

constexpr int kPlayThroughs = 10;
constexpr double kMiB = 1024.0 * 1024.0;

// A "Name:   1234 kB" line of /proc/self/status, in MiB.
double statusMiB(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) * 1024 / kMiB;
    return 0;
}

double heapMiB() { return double(mallinfo2().uordblks) / kMiB; }

void tenPlayThroughs(benchmark::State& st) {
    const auto replays = benchgame::loadPlayThrough();
    double rssFirst = 0, heapFirst = 0, peakFirst = 0;
    benchgame::PictureWork work;  // of the first play-through
    for (auto _ : st) {
        for (int i = 0; i < kPlayThroughs; ++i) {
            benchgame::playThrough(replays, i == 0 ? &work : nullptr);
            if (i == 0) rssFirst = statusMiB("VmRSS"), heapFirst = heapMiB(), peakFirst = statusMiB("VmHWM");
        }
    }
    st.counters["peak_rss_mb"] = statusMiB("VmHWM");
    st.counters["peak_first_mb"] = peakFirst;
    st.counters["rss_first_mb"] = rssFirst;
    st.counters["rss_last_mb"] = statusMiB("VmRSS");
    st.counters["heap_first_mb"] = heapFirst;
    st.counters["heap_last_mb"] = heapMiB();
    st.counters["photos_written"] = work.written;
    st.counters["photo_write_s"] = work.writeSeconds;
    st.counters["pictures_decoded"] = work.decoded;
    st.counters["photos_shrunk_from_writes"] = work.shrunkFromWrites;
    st.counters["picture_read_s"] = work.readSeconds;
    st.counters["photo_read_s"] = work.photoReadSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    benchmark::RegisterBenchmark("memory_10_playthroughs", tenPlayThroughs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
