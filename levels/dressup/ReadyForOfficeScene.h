#pragma once
// Level 8: the office. Five tools cycle hair, clothes, coat, necklace and shoes; the clothes counter
// starts at 1, so the first clothes choice puts on the picture already worn. The three faces share one
// picture and the blink is hidden. Before the photo the dressed woman moves 200 points down.
#include <array>

#include "levels/dressup/DressUpScene.h"
#include "levels/dressup/OfficeLayout.h"

class ReadyForOfficeScene : public DressUpScene {
    PEBBLE_LEVEL_SCENE(ReadyForOfficeScene, 8)
public:
    ReadyForOfficeScene();
    bool init() override;

    void showhair() { choose(kHair); }
    void showCloth() { choose(kClothes); }
    void showCoat() { choose(kCoat); }
    void shownecklace() { choose(kNecklace); }
    void showShoes() { choose(kShoes); }

    static constexpr std::size_t kHair = 0, kClothes = 1, kCoat = 2, kNecklace = 3, kShoes = 4;
    static constexpr int kClothesStartCounter = 1;
    // How far the dressed woman moves down for the photo.
    static constexpr float kPhotoDrop = 200.0f;

    static constexpr dressup::Rules kRules{
        .faceRule = true,
        .thresholdFace = dressup::Face::Sad,
        .praise = true,
        .sparkleAt = dressup::SparkleAt::Item,
        .growthLimit = 0.7f,
        .marker = kClothes,
        .completionSparkle = true,
    };

    // Hair, clothes, coat, necklace, shoes (levels/dressup/OfficeLayout.h, which the picture generator
    // reads too).
    static constexpr const auto& kCategories = office::kCategories;

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }
};
