// Particle descriptions: malformed XML or odd values give "no description" or a config, never a crash.
#include <cstdint>
#include <string>

#include "engine/particles/Emitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto cfg = engine::parseEmitterConfig(std::string(reinterpret_cast<const char*>(data), size));
    if (cfg) {
        volatile int n = cfg->maxParticles;  // keep the result alive
        (void)n;
    }
    return 0;
}
