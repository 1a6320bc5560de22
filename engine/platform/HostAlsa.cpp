#include "engine/platform/HostAlsa.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/Log.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define PEBBLE_HAS_ALSA_LIB 1
#endif

namespace engine {

#ifdef PEBBLE_HAS_ALSA_LIB
namespace {

// ALSA's error handler, as its header declares it (the program does not build against ALSA's headers:
// SDL opens the library at run time, and so does this).
extern "C" void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (err != 0) logDebug("ALSA: %s (%s:%d %s, error %d)", text, file ? file : "?", line, function ? function : "?", err);
    else logDebug("ALSA: %s (%s:%d %s)", text, file ? file : "?", line, function ? function : "?");
}

}  // namespace

void routeAlsaMessagesToLog() {
    static bool routed = false;
    if (routed) return;
    // The same library SDL opens later (one copy per process), kept open for the program's life.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    routed = set && set(&alsaMessage) == 0;
}
#else
void routeAlsaMessagesToLog() {}
#endif

}  // namespace engine
