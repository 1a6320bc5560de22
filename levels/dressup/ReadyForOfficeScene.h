#pragma once
// Level 8: the office. Five tools cycle hair, clothes, coat, necklace and shoes; the clothes counter
// starts at 1, so the first clothes choice puts on the picture already worn. The three faces share one
// picture and the blink is hidden. Before the photo the dressed woman moves 200 points down.
#include <array>

#include "levels/dressup/DressUpScene.h"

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

    static constexpr std::array<dressup::Category, 5> kCategories{{
        {"9 ready for office scene/hairs/%d.png", dressup::frac(0.519054f, 0.834843f), 15, 3, 2,
         dressup::frac(0.519054f, 0.834843f), 10},
        {"9 ready for office scene/clothes/%d.png", dressup::frac(0.549787f, 0.541808f), 9, 3, 2,
         dressup::frac(0.549787f, 0.541808f), 10},
        {"9 ready for office scene/coats/%d.png", dressup::frac(0.515933f, 0.624425f), 10, 3, 1,
         dressup::frac(2.280762f, 0.210167f), 2},
        {"9 ready for office scene/necklace/%d.png", dressup::frac(0.515145f, 0.934127f), 16, 2, 1,
         dressup::frac(1.673209f, 0.575077f), 10},
        {"9 ready for office scene/shoes/%d.png", dressup::frac(0.502647f, 0.151053f), 10, 3, 1,
         dressup::frac(1.687271f, 0.64923f), 0},
    }};

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }
};
