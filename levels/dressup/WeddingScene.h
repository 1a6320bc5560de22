#pragma once
// Level 9: the bride. Five tools cycle her hair, the back piece behind her, her dress, her crown and a
// flower; her face never changes; each choice is praised and the sparkle bursts at the new item.
#include <array>

#include "levels/dressup/DressUpScene.h"
#include "levels/dressup/WeddingLayout.h"

class WeddingScene : public DressUpScene {
    PEBBLE_LEVEL_SCENE(WeddingScene, 9)
public:
    WeddingScene();
    bool init() override;

    void showhair() { choose(kHair); }
    void showback() { choose(kBack); }
    void showdress() { choose(kDress); }
    void shownecklace() { choose(kCrown); }
    void showflower() { choose(kFlower); }

    static constexpr std::size_t kHair = 0, kBack = 1, kDress = 2, kCrown = 3, kFlower = 4;

    static constexpr dressup::Rules kRules{
        .faceRule = false,
        .thresholdFace = dressup::Face::Normal,
        .praise = true,
        .sparkleAt = dressup::SparkleAt::Item,
        .growthLimit = 0.7f,
        .marker = kDress,
        .completionSparkle = true,
    };

    // Hair, veil, dress, crown and flower (levels/dressup/WeddingLayout.h, which the picture generator
    // reads too).
    static constexpr const auto& kCategories = wedding::kCategories;

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }
};
