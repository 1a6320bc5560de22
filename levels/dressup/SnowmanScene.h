#pragma once
// Level 4: the snowman. Three buttons along the bottom cycle his cap, muffler and arms. The counters and
// chosen flags are the run-wide tag1..tag3 and item1..item3, so leaving and coming back carries on where
// the child stopped; there is no marker, so once dressed every press completes again.
#include <array>

#include "app/RunState.h"
#include "levels/dressup/DressUpScene.h"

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

    // Only the arms are on show when the scene opens (picture 1 at z 0, whatever the counter says).
    static constexpr std::array<dressup::Category, 3> kCategories{{
        {"4 snow man scene/caps/%d.png", dressup::frac(0.53565f, 0.879439f), 11, 3, dressup::kNoPicture, {}, 0},
        {"4 snow man scene/necklace/%d.png", dressup::frac(0.554645f, 0.633334f), 11, 3, dressup::kNoPicture, {}, 0},
        {"4 snow man scene/hands/%d.png", dressup::frac(0.528103f, 0.683334f), 11, 3, 1,
         dressup::frac(0.528103f, 0.683334f), 0},
    }};

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }

    // cap: tag1/item1, muffler: tag3/item3, arm: tag2/item2.
    static constexpr std::array<dressup::Wardrobe::Slot, 3> kRunWide{{{&tag1, &item1}, {&tag3, &item3}, {&tag2, &item2}}};
    std::array<engine::Sprite*, 3> toolButtons{};
};
