#pragma once
// Level 7: eight objects lie about the room; each goes onto the conveyor box of its kind.
#include <array>

#include "app/DragTools.h"
#include "app/GameLayer.h"
#include "levels/household/HouseholdCommon.h"

class RoomCleaningScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(RoomCleaningScene, 7)

public:
    static constexpr int kObjectCount = 8, kBoxCount = 4, kStarsPerBox = 3;
    // Tag of an object that has been put away (it keeps shrinking into its box and takes no touches).
    static constexpr int kPutAway = 0;
    // placedCount once the room is clean.
    static constexpr int kCleanCount = 11;

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    void showParticle() {}
    void openURL() {}

private:
    void buildLayout();
    void addObjects();
    void startConveyor();
    // The world point of a box's first star: where an object must cover the box to go in.
    engine::Vec2 dropPoint(int box) const;
    // The first box of the object's kind whose drop point the object covers, or -1.
    int boxTaking(const engine::Sprite* object) const;
    void putAway(engine::Sprite* object, int box);

    engine::Sprite* background = nullptr;
    engine::Sprite* wall = nullptr;
    engine::Sprite* sofa = nullptr;
    std::array<engine::Sprite*, kObjectCount> roomObjects{};
    std::array<engine::Sprite*, kBoxCount> boxes{};
    std::array<engine::Sprite*, kBoxCount * kStarsPerBox> stars{};
    std::array<engine::Sprite*, kBoxCount> boxLabels{};
    ProgressBar progress;
    engine::Sprite* hintPopup = nullptr;

    DragTools tools{DragTools::Overlap::takeEachKeepLast};
    int placedCount = 0;
    std::array<int, kBoxCount> placedInBox{};
    household::BarSteps barSteps;
};
