/*
 * Moves a window's place between its struct and the settings store. One table drives the
 * declaring, reading and writing of the integer keys, so a new row reaches all three; fullscreen
 * is handled beside it.
 */
#include "harness/WindowSettings.h"

namespace harness {
namespace {

struct IntKey {
    const char* key;
    // A pointer to member, so the loops can read or set the matching field of whichever place they
    // are given.
    int engine::WindowPlace::*field;
};
constexpr IntKey kIntKeys[] = {
    {"windowX", &engine::WindowPlace::x},
    {"windowY", &engine::WindowPlace::y},
    {"windowWidth", &engine::WindowPlace::width},
    {"windowHeight", &engine::WindowPlace::height},
};
constexpr const char* kFullscreenKey = "windowFullscreen";

}  // namespace

engine::Settings::KnownKeys windowKeys() {
    engine::Settings::KnownKeys keys{{kFullscreenKey, engine::Settings::Kind::Bool}};
    for (const IntKey& k : kIntKeys) keys[k.key] = engine::Settings::Kind::Int;
    return keys;
}

bool isWindowKey(const std::string& key) { return windowKeys().count(key) != 0; }

std::optional<engine::WindowPlace> storedWindowPlace(const engine::Settings& settings) {
    engine::WindowPlace place;
    for (const IntKey& k : kIntKeys) place.*k.field = settings.getInt(k.key);
    place.fullscreen = settings.getBool(kFullscreenKey);
    // Both sizes must be positive for a place to count as stored; x and y are not checked.
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

void storeWindowPlace(engine::Settings& settings, const engine::WindowPlace& place) {
    for (const IntKey& k : kIntKeys) settings.setInt(k.key, place.*k.field);
    settings.setBool(kFullscreenKey, place.fullscreen);
}

}  // namespace harness
