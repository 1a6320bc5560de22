#pragma once
// Helpers shared by the media tests: a scratch directory, captured log lines, whole-file I/O.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace media_test {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pebble-media-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        path_ += '/';
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string path_;
};

// Collects log lines instead of printing them.
class LogCapture {
public:
    LogCapture() {
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        engine::setLogSink({});
        engine::setLogToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool any(const std::string& part) const { return count(part) > 0; }
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace media_test

#include <csignal>
#include <sys/resource.h>

namespace media_test {

// While alive, writing past `bytes` into any file fails (EFBIG): a disk that fills up mid-write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace media_test

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace media_test {

// How a piece of work went in a child process of its own: whether it finished within the time given
// and returned true, how long it took and the child's peak resident memory. The child also runs under
// an address-space limit (not under AddressSanitizer, whose shadow memory needs far more), so a flood
// cannot take the machine down before the parent sees it.
struct ChildRun {
    bool finished = false;  // returned true before the alarm
    double seconds = 0;
    long peakKiB = 0;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

inline ChildRun runInChild(const std::function<bool()>& work, unsigned timeoutSeconds, rlim_t addressBytes) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!kUnderAddressSanitizer) {
            rlimit lim{addressBytes, addressBytes};
            ::setrlimit(RLIMIT_AS, &lim);
        }
        ::alarm(timeoutSeconds);
        ::_exit(work() ? 0 : 1);
    }
    ChildRun out;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        out.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        out.peakKiB = usage.ru_maxrss;
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// One line per case with what it cost, for the README's table of hostile files ("cost: <case>: ...").
inline void printCost(const std::string& what, const ChildRun& run) {
    std::printf("cost: %s: %s, %.2f s, %.1f MiB peak\n", what.c_str(), run.finished ? "held" : "FAILED", run.seconds,
                double(run.peakKiB) / 1024);
}

}  // namespace media_test
