// Atlas property lists: malformed XML or odd values give "no atlas" or sane frames, never a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto atlas = engine::parseAtlas(std::string(reinterpret_cast<const char*>(data), size));
    if (!atlas) return 0;
    for (const auto& f : atlas->frames) {
        // Rects reach the renderer as they are: they must at least be numbers.
        if (!std::isfinite(f.rect.x) || !std::isfinite(f.rect.y) || !std::isfinite(f.rect.w) ||
            !std::isfinite(f.rect.h))
            std::abort();
    }
    return 0;
}
