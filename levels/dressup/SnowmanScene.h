#pragma once
// Level 4: the snowman. Three buttons along the bottom cycle his cap, muffler and arms. The counters and
// chosen flags are the run-wide tag1..tag3 and item1..item3, so leaving and coming back carries on where
// the child stopped; there is no marker, so once dressed every press completes again.
#include <array>

#include "app/RunState.h"
#include "levels/dressup/DressUpScene.h"
#include "levels/dressup/SnowmanLayout.h"

class SnowmanScene : public DressUpScene {
    PEBBLE_LEVEL_SCENE(SnowmanScene, 4)
public:
    SnowmanScene();
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;

    void showCap() { choose(kCap); }
    void showMuflar() { choose(kMuffler); }
    void showArm() { choose(kArm); }

    // Button order along the bottom: left, middle, right.
    static constexpr std::size_t kCap = 0, kMuffler = 1, kArm = 2;

    static constexpr dressup::Rules kRules{
        .faceRule = true,
        .thresholdFace = dressup::Face::Sad,
        .praise = false,
        .sparkleAt = dressup::SparkleAt::Item,
        .growthLimit = 0.7f,
        .marker = dressup::kNoMarker,
        .completionSparkle = false,
    };

    // Cap, muffler and arms (levels/dressup/SnowmanLayout.h, which the picture generator reads too).
    static constexpr const auto& kCategories = snowman::kCategories;

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }

    // cap: tag1/item1, muffler: tag3/item3, arm: tag2/item2.
    static constexpr std::array<dressup::Wardrobe::Slot, 3> kRunWide{{{&tag1, &item1}, {&tag3, &item3}, {&tag2, &item2}}};
    std::array<engine::Sprite*, 3> toolButtons{};
};
