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

    // Item places are absolute points. The back piece (z 0) is drawn behind the body (z 1); the bouquet is
    // held in the bride's hands, in front of her gown.
    static constexpr std::array<dressup::Category, 5> kCategories{{
        {"10 wedding scene/hair/%d.png", {687.03094f, 920.265f}, 15, 0, 3, {687.03094f, 920.265f}, 10},
        {"10 wedding scene/back/%d.png", {671.21606f, 880.34766f}, 0, 0, 1, dressup::frac(1.687271f, 0.64923f), 0},
        {"10 wedding scene/dresses/%d.png", wedding::kDressPos, 10, 0, 3, wedding::kDressPos, 10},
        {"10 wedding scene/crowns/%d.png", {689.7696f, 1104.0148f}, 16, 0, 1, dressup::frac(1.673209f, 0.575077f), 10},
        {"10 wedding scene/flowes/%d.png", wedding::kBouquetPos, 100, 0, 1, dressup::frac(1.280762f, 0.210167f), 2},
    }};

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }
};
