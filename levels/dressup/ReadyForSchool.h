#pragma once
// Level 5: ready for school. Four tools cycle the girl's clothes, hair, hair catch and shoes; the fifth
// opens the school bag, where the child drags five school things into their places. When all five are
// packed the panel closes and the girl wears the bag. "next" saves the level photo and then the doll
// picture without the background.
#include <array>

#include "app/DragTools.h"
#include "levels/dressup/DressUpScene.h"
#include "levels/dressup/SchoolLayout.h"

class ReadyForSchool : public DressUpScene {
    PEBBLE_LEVEL_SCENE(ReadyForSchool, 5)
public:
    ReadyForSchool();
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    void showCloth() { choose(kClothes); }
    void showhair() { choose(kHair); }
    void showHairCatch() { choose(kHairCatch); }
    void showShoes() { choose(kShoes); }
    void showBag();

    static constexpr std::size_t kClothes = 0, kHair = 1, kHairCatch = 2, kShoes = 3, kBag = 4;
    static constexpr std::size_t kThings = 5;
    static constexpr int kFilled = 100;    // tag of a filled place
    static constexpr int kBagDone = 100;   // packedCount once the bag is done
    static constexpr float kPackGrowth = 0.2f;

    static constexpr dressup::Rules kRules{
        .faceRule = true,
        .thresholdFace = dressup::Face::Normal,
        .praise = true,
        .sparkleAt = dressup::SparkleAt::Item,
        .growthLimit = 0.7f,
        .marker = kBag,
        .completionSparkle = true,
    };

    // Clothes, hair, hair catch, shoes and the bag (levels/dressup/SchoolLayout.h, which the picture
    // generator reads too).
    static constexpr const auto& kCategories = school::kCategories;

    // A school thing: where it lies loose and where it goes in the bag (bag panel space).
    struct Thing {
        engine::Vec2 loose;
        int looseZ;
        engine::Vec2 packed;
        int packedZ;
    };
    // Pictures "school bag/3.png" .. "7.png" in this order.
    static constexpr int kFirstThingPicture = 3;
    static constexpr std::array<Thing, kThings> kThingPlaces{{
        {dressup::frac(0.551388f, 0.416017f), 1, {350.5817f, 535.6252f}, 3},
        {dressup::frac(0.70243f, 0.404297f), 1, {369.33322f, 463.7504f}, 4},
        {dressup::frac(0.636023f, 0.22168f), 3, {248.70755f, 465.6261f}, 3},
        {dressup::frac(0.555295f, 0.301759f), 2, {274.3332f, 398.75128f}, 4},
        {dressup::frac(0.62142f, 0.13086f), 4, {363.70663f, 388.12524f}, 4},
    }};

protected:
    void useTool(std::size_t i) override;
    void takePhotos() override;
    int photosAtEnd() const override { return 2; }  // the level photo and the doll's picture
    void takeScreenShot();
    void takeScreenShot2();
    // The school things are dragged in the bag panel's space.
    void addThings();
    // Thing k lies on its own place, which is still empty.
    bool fits(std::size_t k) const;
    // Thing k went into its place; the fifth finishes the bag.
    void packed(std::size_t k);
    void finishBag();
    // Hides the bag panel and puts down the thing being dragged.
    void closeBag();

    engine::Sprite* bagPanel = nullptr;
    engine::Sprite* bagFront = nullptr;
    engine::Sprite* bagCloseButton = nullptr;
    engine::Sprite* bagPicture1 = nullptr;
    engine::Sprite* bagPicture2 = nullptr;
    std::array<engine::Sprite*, kThings> looseItems{};
    std::array<engine::Sprite*, kThings> packedItems{};
    // Things lying over each other are each picked up in turn; the last one is held.
    DragTools things{DragTools::Overlap::takeEachKeepLast};
    bool bagOpen = false;
    int packedCount = 0;
    engine::Sprite* wornBagBack = nullptr;
    engine::Sprite* wornBagFront = nullptr;
};
