// pebbletown: plays the game in a window, or headless replays a script and writes a trace.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/Files.h"
#include "runner/Demo.h"
#include "runner/OpenPage.h"
#include "harness/Options.h"
#include "harness/PackCheck.h"
#include "harness/Paths.h"
#include "harness/Run.h"
#include "harness/Script.h"
#include "harness/Trace.h"

namespace {

using harness::kExitFailure;
using harness::kExitOk;
using harness::kExitUsage;

// Far above any script a person or the monkey writes; a device or a runaway pipe stops here.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

// The script from a regular file (a directory, a FIFO or a device is refused), or from stdin for "-".
bool readScript(const std::string& path, std::string& text) {
    if (path != "-") {
        auto read = engine::Files::readFile(path, kMaxScriptBytes);
        if (!read) return false;
        text = std::move(*read);
        return true;
    }
    text.clear();
    char buf[65536];
    while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
        text.append(buf, std::size_t(std::cin.gcount()));
        if (text.size() > kMaxScriptBytes) return false;
    }
    return !std::cin.bad();
}

// --check-assets DIR: the pack report on stdout; 1 when a file the game needs is missing or unreadable.
int checkAssets(const std::string& dir) {
    const std::string indexFile = harness::packIndexPath();
    if (indexFile.empty()) {
        std::fprintf(stderr, "pebbletown: cannot find the game's pack index (pack-index.txt beside the program, "
                             "or in <prefix>/share/pebbletown)\n");
        return kExitFailure;
    }
    std::string error;
    const auto index = harness::readPackIndex(indexFile, error);
    if (!index) {
        std::fprintf(stderr, "pebbletown: %s\n", error.c_str());
        return kExitFailure;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) std::printf("%s is not a folder\n", dir.c_str());
    const harness::PackReport report = harness::checkPack(dir, *index, true);
    std::fputs(report.text().c_str(), stdout);
    return report.ok() ? kExitOk : kExitFailure;
}

// Started with standard input, output or error closed, the first files the program opens (the lock,
// the settings) would take their numbers and receive what is printed. /dev/null takes those places
// first. True when standard output was open.
bool takeClosedStandardDescriptors() {
    bool stdoutOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        if (fd == STDOUT_FILENO) stdoutOpen = false;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return stdoutOpen;
}

// A build whose sanitizers check, as the process ends, what was left alive (AddressSanitizer's leak check,
// ThreadSanitizer's threads) keeps the whole teardown for them to see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizersWatchTheEnd = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizersWatchTheEnd = true;
#else
constexpr bool kSanitizersWatchTheEnd = false;
#endif
#else
constexpr bool kSanitizersWatchTheEnd = false;
#endif

// Ends a headless run at once. By now everything the run keeps is on disk: the run's end waited for the
// photos being written and flushed the settings (each written to a new file, then renamed), the trace
// is closed and the run's own folders are gone. Tearing the engine down would only give memory back
// to a process that is ending: freeing its frame-sized buffers, joining the picture worker, waiting out
// the silent sound driver's last sleep and stopping SDL took about 6 ms; the system takes all of it
// back at once.
[[noreturn]] void endNow(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    const bool stdoutOpen = takeClosedStandardDescriptors();
    auto parsed = harness::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "pebbletown: %s\n", parsed.error.c_str());
        return kExitUsage;
    }
    harness::Options o = *parsed.options;
    if (o.help) {
        std::fputs(harness::usageText(), stdout);
        return kExitOk;
    }
    if (o.version) {
        std::puts("pebbletown 1.0");
        return kExitOk;
    }
    if (!o.checkAssets.empty()) return checkAssets(o.checkAssets);
    // The demo picks its script and data dir; its temporary dir goes when main returns.
    std::optional<runner::Demo> demo;
    if (o.demo && !demo.emplace(o).error().empty()) {
        std::fprintf(stderr, "pebbletown: %s\n", demo->error().c_str());
        return kExitFailure;
    }

    harness::Trace trace;
    if (o.tracePath == "-" && !stdoutOpen) {
        std::fprintf(stderr, "pebbletown: --trace -: standard output is closed\n");
        return kExitFailure;
    }
    if (!o.tracePath.empty() && !trace.open(o.tracePath)) {
        std::fprintf(stderr, "pebbletown: cannot write the trace to %s\n", o.tracePath.c_str());
        return kExitFailure;
    }
    // stderr names the script; the trace line names only the line, so it reads the same on every machine.
    auto scriptError = [&](const std::string& message) {
        std::fprintf(stderr, "pebbletown: %s: %s\n", o.scriptPath.c_str(), message.c_str());
        trace.write(0, "error", harness::JsonObject().str("text", message));
        trace.write(0, "end", harness::JsonObject().integer("status", kExitUsage));
        return kExitUsage;
    };
    harness::Script script;
    if (!o.scriptPath.empty()) {
        std::string text;
        if (demo && !demo->composedScript().empty()) text = demo->composedScript();
        else if (!readScript(o.scriptPath, text)) return scriptError("cannot read the script");
        auto result = o.demo ? runner::Demo::parse(text) : harness::parseScript(text);
        if (!result.script) return scriptError(result.error);
        script = std::move(*result.script);
    }
    harness::Run run(o, trace, runner::openPageInBrowser);
    int status = run.go(script);
    // A trace that lost lines is no record of the run.
    if (!trace.close() && status == kExitOk) {
        std::fprintf(stderr, "pebbletown: cannot write the trace to %s\n", o.tracePath.c_str());
        status = kExitFailure;
    }
    if (o.headless && !kSanitizersWatchTheEnd) {
        run.removeRunFolders();
        demo.reset();  // its temporary data dir
        endNow(status);
    }
    return status;
}
