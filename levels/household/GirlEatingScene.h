#pragma once
// Level 6, first scene: the girl eats the five dishes in a fixed order, each dragged to her mouth while
// her thought cloud shows it. After the fifth dish the juice kitchen takes over.
#include <array>

#include "app/DragTools.h"
#include "app/GameLayer.h"

class GirlEatingScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(GirlEatingScene, 6)

public:
    // Dish states are the shared thing tags (app/ThingTags.h); a dish not asked for yet is untagged.
    static constexpr int kDishCount = 5;

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    // 2 s after each bite: the next dish becomes wanted, or the juice kitchen follows the fifth.
    void setfoodTag();
    void changeScene();
    void showParticle12345();
    void sparkleAt(engine::Vec2 want);

private:
    void buildLayout();
    void addDishes();
    void bite(engine::Sprite* dish);

    engine::Sprite* background = nullptr;
    engine::Sprite* girl = nullptr;
    engine::Sprite* eyesClosed = nullptr;
    engine::Sprite* hair = nullptr;
    engine::Sprite* normalFace = nullptr;
    engine::Sprite* happyFace = nullptr;
    engine::Sprite* table = nullptr;
    std::array<engine::Sprite*, kDishCount> dishes{};
    engine::Sprite* mouthMarker = nullptr;
    engine::Sprite* thoughtCloud = nullptr;
    engine::Sprite* thoughtPicture = nullptr;
    ProgressBar progress;
    engine::Emitter* sparkle = nullptr;
    DragTools tools;
};
