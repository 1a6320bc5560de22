#pragma once
// The keys the game keeps in its settings file and what each holds. The store reads a file whose
// checksum does not match as a hand edit only while these are spelled right and of their kind.
#include "engine/storage/Settings.h"

inline constexpr const char* kLevelKey = "level";         // the highest level open, 1 to kLevelCount
inline constexpr const char* kConsentKey = "UserConsent";  // the consent screen was answered

inline engine::Settings::KnownKeys storedKeys() {
    using Kind = engine::Settings::Kind;
    return {{kLevelKey, Kind::Int}, {kConsentKey, Kind::Bool}};
}
