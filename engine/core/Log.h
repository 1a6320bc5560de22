#pragma once
// Debug log: printf-style lines to stderr, and to the trace when one is attached. Never to files.
#include <functional>
#include <string>

namespace engine {

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Receives every log line (the runner writes them to the trace). Empty function: none.
void setLogSink(std::function<void(const std::string&)> sink);
// Silences stderr output (tests that provoke many errors).
void setLogToStderr(bool on);

}  // namespace engine
