#pragma once
// The levels, one row each: what the level selection opens, where its icon and its photo on the
// photo wall go, and whether its first scene asks for the start interstitial. A level scene names its
// row with PEBBLE_LEVEL_SCENE(Class, N) (app/GameLayer.h); its photo is "level<N>.png".
#include <iterator>

#include "app/Frac.h"

inline constexpr int kLevelCount = 10;

// A photo's place on the photo wall.
struct PhotoPlace {
    Frac at;
    int z;
    float scaleX, scaleY;
    float rotation;  // degrees, clockwise
};

struct LevelRow {
    int number;
    const char* firstScene;  // class name of the scene the level starts with (the scene table's name)
    Frac icon;               // icon on the level selection
    PhotoPlace photo;
    bool startInterstitial;  // its first scene asks for the "mid" interstitial as it opens
};

// Photo wall: three rows, levels 1 to 3 at the top, 4 to 7 in the middle, 8 to 10 at the bottom; each
// photo (a whole screen at its scale, turned) lies on the screen, its tilted corners included.
inline constexpr LevelRow kLevelRows[] = {
    {1, "BabySpaScene", {0.79313f, 0.28125f}, {{0.17637f, 0.838318f}, 0, 0.29f, 0.29f, 10}, true},
    {2, "BabyCareScene", {0.544887f, 0.421875f}, {{0.518735f, 0.838318f}, 0, 0.29f, 0.29f, -10}, false},
    {3, "BabyBirthdayScene", {0.252927f, 0.3875f}, {{0.82363f, 0.838318f}, 0, 0.29f, 0.29f, 10}, true},
    {4, "SnowmanScene", {0.226386f, 0.546875f}, {{0.158134f, 0.548958f}, 0, 0.29f, 0.29f, -4}, false},
    {5, "ReadyForSchool", {0.824356f, 0.547917f}, {{0.373239f, 0.549583f}, 1, 0.22f, 0.29f, 5}, true},
    {6, "GirlEatingScene", {0.590164f, 0.625f}, {{0.5968f, 0.551041f}, 2, 0.25f, 0.29f, 5}, false},
    {7, "RoomCleaningScene", {0.802498f, 0.703125f}, {{0.838701f, 0.565624f}, 3, 0.29f, 0.29f, 5}, true},
    {8, "ReadyForOfficeScene", {0.202966f, 0.689583f}, {{0.190866f, 0.266667f}, 0, 0.29f, 0.29f, -10}, false},
    {9, "WeddingScene", {0.565183f, 0.752083f}, {{0.514051f, 0.234375f}, 0, 0.29f, 0.29f, 10}, true},
    {10, "MommyCheckupScene", {0.307572f, 0.883333f}, {{0.82363f, 0.25625f}, 0, 0.29f, 0.29f, -10}, false},
};

namespace levels_detail {
constexpr bool rowsAreWhole() {
    int n = 1;
    for (const LevelRow& row : kLevelRows) {
        if (row.number != n++ || !row.firstScene || !*row.firstScene) return false;
    }
    return true;
}
}  // namespace levels_detail

static_assert(std::size(kLevelRows) == kLevelCount, "one row per level");
static_assert(levels_detail::rowsAreWhole(), "rows numbered 1, 2, ... in order, each with its first scene");

// The row of level n, or null for a number outside 1 to kLevelCount.
constexpr const LevelRow* levelRow(int n) { return n >= 1 && n <= kLevelCount ? &kLevelRows[n - 1] : nullptr; }
