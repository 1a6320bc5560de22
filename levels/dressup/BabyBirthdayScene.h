#pragma once
// Level 3: the baby's birthday. Five tools cycle the cap, bib, cake and two toys; the sparkle stays
// at the window centre; the bib marks the completion.
#include <array>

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

    // Before the first choice each picture 1 waits off-screen to the right, to be replaced.
    static constexpr std::array<dressup::Category, 5> kCategories{{
        {"4 baby birthday scene/birthday cap/%d.png", dressup::frac(0.559069f, 0.773189f), 11, 3, 1,
         dressup::frac(1.459147f, 0.731522f), 10},
        {"4 baby birthday scene/bibs/%d.png", dressup::frac(0.585611f, 0.382694f), 10, 2, 1,
         dressup::frac(1.459147f, 0.338944f), 10},
        {"4 baby birthday scene/birthday cake/%d.png", dressup::frac(0.585611f, 0.350077f), 11, 2, 1,
         dressup::frac(1.459147f, 0.281327f), 10},
        {"4 baby birthday scene/toy 1/%d.png", dressup::frac(0.298192f, 0.397667f), 2, 3, 1,
         dressup::frac(1.459147f, 0.349686f), 0},
        {"4 baby birthday scene/toys 2/%d.png", dressup::frac(0.850199f, 0.437699f), 15, 3, 1,
         dressup::frac(1.459147f, 0.404374f), 10},
    }};

protected:
    void takeScreenShot();
    void takePhotos() override { takeScreenShot(); }

    engine::Sprite* dress = nullptr;
    engine::Sprite* table = nullptr;
};
