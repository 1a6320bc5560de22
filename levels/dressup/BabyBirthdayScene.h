#pragma once
// Level 3: the baby's birthday. Five tools cycle the cap, bib, cake and two toys; the sparkle stays
// at the window centre; the bib marks the completion.
#include <array>

#include "levels/dressup/BirthdayLayout.h"
#include "levels/dressup/DressUpScene.h"

class BabyBirthdayScene : public DressUpScene {
    PEBBLE_LEVEL_SCENE(BabyBirthdayScene, 3)
public:
    BabyBirthdayScene();
    bool init() override;

    void showCap() { choose(kCap); }
    void showbib() { choose(kBib); }
    void showCake() { choose(kCake); }
    void showToy1() { choose(kToy1); }
    void showToy2() { choose(kToy2); }

    static constexpr std::size_t kCap = 0, kBib = 1, kCake = 2, kToy1 = 3, kToy2 = 4;

    static constexpr dressup::Rules kRules{
        .faceRule = true,
        .thresholdFace = dressup::Face::Sad,
        .praise = false,
        .sparkleAt = dressup::SparkleAt::Centre,
        .growthLimit = 0.8f,
        .marker = kBib,
        .completionSparkle = true,
    };

    // Cap, bib, cake and the toys (levels/dressup/BirthdayLayout.h, which the picture generator reads too).
    static constexpr const auto& kCategories = birthday::kCategories;

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }

    engine::Sprite* dress = nullptr;
    engine::Sprite* table = nullptr;
};
