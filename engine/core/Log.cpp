/*
 * Formats a printf-style message into one string, prints it to stderr when its level passes the
 * filter, then hands it to the sink. The public log functions differ only in the level they pass
 * on, and the setters change one shared state that is read again for each line.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::function<void(const std::string&)> sink;
    bool toStderr = true;
    LogLevel level = LogLevel::Info;
};

LogState& state() {
    static LogState s;
    return s;
}

void write(LogLevel level, const char* fmt, va_list args) {
    if (!fmt) return;
    va_list copy;
    // Formatting uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // One byte more for the terminator: "abc" gives n = 3 and a buffer of 4.
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, args);
        line.assign(buf.data(), static_cast<std::size_t>(n));
    }
    LogState& s = state();
    // Lower values are more severe: at Warn (1), Error (0) prints and Info (2) does not.
    if (s.toStderr && level <= s.level) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.sink) s.sink(line);
}

}  // namespace

#define PEBBLE_LOG_AT(level)     \
    va_list args;                \
    va_start(args, fmt);         \
    write(level, fmt, args);     \
    va_end(args)

void log(const char* fmt, ...) { PEBBLE_LOG_AT(LogLevel::Info); }
void logDebug(const char* fmt, ...) { PEBBLE_LOG_AT(LogLevel::Debug); }
void logWarn(const char* fmt, ...) { PEBBLE_LOG_AT(LogLevel::Warn); }
void logError(const char* fmt, ...) { PEBBLE_LOG_AT(LogLevel::Error); }

#undef PEBBLE_LOG_AT

void setLogSink(std::function<void(const std::string&)> sink) { state().sink = std::move(sink); }

void setLogToStderr(bool on) { state().toStderr = on; }

void setLogLevel(LogLevel level) { state().level = level; }

std::optional<LogLevel> logLevelNamed(const std::string& name) {
    if (name == "error") return LogLevel::Error;
    if (name == "warn") return LogLevel::Warn;
    if (name == "info") return LogLevel::Info;
    if (name == "debug") return LogLevel::Debug;
    return std::nullopt;
}

}  // namespace engine
