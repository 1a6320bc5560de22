#pragma once
// Log: printf-style lines to stderr, and to the trace when one is attached. Never to files.
// Each line has a level; the console shows the lines up to the chosen level (info unless told
// otherwise), the sink (the trace) gets every line whatever its level.
#include <functional>
#include <optional>
#include <string>

namespace engine {

enum class LogLevel { Error, Warn, Info, Debug };

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));       // info
void logDebug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // per-touch chatter and the like
void logWarn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));   // something is wrong, the game goes on
void logError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Receives every log line (the runner writes them to the trace). Empty function: none.
void setLogSink(std::function<void(const std::string&)> sink);
// Silences stderr output (tests that provoke many errors).
void setLogToStderr(bool on);
// The most detailed level that still reaches stderr.
void setLogLevel(LogLevel level);
// "error", "warn", "info" or "debug".
std::optional<LogLevel> logLevelNamed(const std::string& name);

}  // namespace engine
