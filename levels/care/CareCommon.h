#pragma once
// Small helpers shared by the two baby care levels.
#include "engine/core/Geometry.h"

namespace care {

// A tool let go flies home in (x + y) / 3300 seconds, measured from where it is now.
inline double returnFlightSeconds(engine::Vec2 from) { return (from.x + from.y) / 3300.0; }

// Praise after each food: a value of the C library's lrand48 picks one of five slots, and the last two
// slots both say "Yummy", so it comes twice as often as each of the others.
inline constexpr const char* kPraiseSounds[5] = {
    "sounds/delicious.wav", "sounds/Sweet.wav", "sounds/Tasty.wav", "sounds/Yummy.wav", "sounds/Yummy.wav",
};
// r is a value of lrand48 (0 .. 2^31 - 1).
inline const char* praiseSoundFor(long r) {
    const int i = static_cast<int>(static_cast<double>(r) / 2147483648.0 * 100.0);
    return kPraiseSounds[i % 5];
}

}  // namespace care
