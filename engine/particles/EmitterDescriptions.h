#pragma once
// Particle descriptions, each read and parsed once while it is cached: the emitters of one description
// share one read (and a missing or corrupt description one log line).
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/particles/Emitter.h"

namespace engine {

class Files;

class EmitterDescriptions {
public:
    explicit EmitterDescriptions(Files& files) : files_(files) {}
    // The parsed description, or null when the file cannot be read or is corrupt (logged once).
    const EmitterConfig* get(const std::string& plistPath);
    void clear() { cache_.clear(); }

private:
    Files& files_;
    std::unordered_map<std::string, std::optional<EmitterConfig>> cache_;
};

}  // namespace engine
