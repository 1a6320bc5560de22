#pragma once
// The desktop window's place (position, size, fullscreen), kept in the settings file between runs.
// These keys are the window's, not the game's: the trace leaves them out, so a script's trace reads
// the same in every window.
#include <optional>
#include <string>

#include "engine/platform/Host.h"
#include "engine/storage/Settings.h"

namespace harness {

// The keys and their kinds, for the store's check of a hand-edited file.
engine::Settings::KnownKeys windowKeys();
bool isWindowKey(const std::string& key);
// The place an earlier run stored, or none (a first run, or a file without a size).
std::optional<engine::WindowPlace> storedWindowPlace(const engine::Settings& settings);
void storeWindowPlace(engine::Settings& settings, const engine::WindowPlace& place);

}  // namespace harness
