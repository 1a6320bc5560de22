#pragma once
// The rules of the dress-up levels, free of any drawing: each tool cycles one part of the outfit
// through five numbered pictures, the face reacts at fixed points of the cycle, and the level counts
// as dressed once every part has been chosen. A level describes itself with a Rules value and a table
// of Category rows; the scenes turn the Choice a Wardrobe returns into sprites and sounds.
#include <array>
#include <cstddef>
#include <span>

#include "engine/core/Geometry.h"

namespace dressup {

// The design resolution is fixed (960 x 1280 points, exact fit), so the tables hold points and
// write fractions of the window size through frac().
inline constexpr float kWinW = 960.0f, kWinH = 1280.0f;
constexpr engine::Vec2 frac(float fx, float fy) { return {fx * kWinW, fy * kWinH}; }

inline constexpr int kPictures = 5;     // numbered pictures 1..5 per category
inline constexpr int kMaxCategories = 5;
inline constexpr int kNoPicture = -1;   // a category with nothing on show when the scene opens
inline constexpr int kNoMarker = -1;

enum class Face { Normal, Happy, Sad };
enum class SparkleAt { Centre, Item };

// One part of the outfit and the tool that cycles it.
struct Category {
    const char* pattern;      // numbered picture, "%d" = 1..5; null for a tool that cycles nothing
    engine::Vec2 pos;         // where the character wears it
    int z;
    int threshold;            // counter value (before the choice) at which the face changes
    int startPicture;         // picture on show when the scene opens, or kNoPicture
    engine::Vec2 startPos;    // where that first picture sits (often off-screen, to be replaced)
    int startZ;
};

struct Rules {
    bool faceRule;             // false: the face never changes, only the counter wraps
    Face thresholdFace;        // the face shown when a counter meets its threshold
    bool praise;               // each choice also plays a praise voice
    SparkleAt sparkleAt;       // where the sparkle bursts on a choice
    float growthLimit;         // the bar grows by 0.1 per choice while its scale x is below this
    int marker;                // category whose flag becomes 9 on completion, or kNoMarker
    bool completionSparkle;    // the completion plays "sounds/sparkle.wav" as well
};

inline constexpr float kGrowthStep = 0.1f;
inline constexpr int kChosen = 1;
inline constexpr int kMarked = 9;  // the marker's flag after completion: later choices of others fail the test

// Praise voice by the counter before it changes.
const char* praiseFor(int counter);

// What one choice did.
struct Choice {
    int picture = 0;           // picture number now on show (1..5)
    bool faceChanged = false;
    Face face = Face::Normal;  // the face to show when faceChanged
    const char* praise = nullptr;
    bool completes = false;    // every chosen flag is 1: run the completion
};

// Counter and chosen flag of each category. They are pointers because the snowman keeps them in
// run-wide integers that outlive its scene; the other levels point them at their own members.
class Wardrobe {
public:
    struct Slot {
        int* counter = nullptr;
        int* flag = nullptr;
    };

    Wardrobe(const Rules& rules, std::span<const Category> categories, std::span<const Slot> slots);

    // The category choice on the counter and flag of category k; the caller shows the result.
    Choice choose(std::size_t k);
    // Every chosen flag equals 1.
    bool allChosen() const;
    // The completion's mark on the marker category (nothing when the level has none).
    void markComplete();
    // Sets a flag without any test (the school bag counts as chosen when its panel opens).
    void setFlag(std::size_t k, int value) { *slots_[k].flag = value; }

    // The bar's next scale x after a choice that did not complete, or a negative value to stay.
    float growth(float scaleX) const { return scaleX < rules_.growthLimit ? scaleX + kGrowthStep : -1.0f; }

private:
    const Rules& rules_;
    std::span<const Category> categories_;
    std::array<Slot, kMaxCategories> slots_{};
    std::size_t count_ = 0;
};

// Owns the counters and flags of a level that keeps them in the scene.
struct OwnState {
    std::array<int, kMaxCategories> counters{};
    std::array<int, kMaxCategories> flags{};
    std::array<Wardrobe::Slot, kMaxCategories> slots() {
        std::array<Wardrobe::Slot, kMaxCategories> s{};
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = {&counters[i], &flags[i]};
        return s;
    }
};

}  // namespace dressup
