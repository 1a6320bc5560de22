#pragma once
// Level 10: the mother's check-up. Five tools from the panel on the left, in any order, each once: the
// ECG, the stethoscope, the scanner (with the baby on its screen), the spray and the syrup cabinet.
// While a tool is in use the panel is locked. When all five are done the next button appears.
#include <array>
#include <bitset>

#include "app/DragTools.h"
#include "app/GameLayer.h"
#include "levels/household/HouseholdCommon.h"

class BabyLayer;

class MommyCheckupScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(MommyCheckupScene, 10)

public:
    static constexpr int kToolCount = 5, kBottleCount = 6, kPrescribedCount = 3;
    // Tool pictures at this opacity have been used.
    static constexpr int kUnused = 255, kUsed = 254;

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    void showParticle1();
    void tvScreenFun();
    void lockFun();
    void toolsound();
    void stethoVisible();
    void stethoEnd();
    void scanerVisible();

    // The syrup chain and the spray's return.
    void CreateSyrup();
    void DropCompleted();
    void MoveSpooninJar();
    void SpoonMoveCompleted();
    void MoveSpooninBottle();
    void MoveSpooninBottleCompleted();
    void ShowSpoonForDrinking();
    void DrinkSyrup();
    void DrinkSyrupCompleted();
    void mirrorVisible();

private:
    // The level photo without the panel and the next button; this level raises the progress here.
    void takePhotos() override;
    void buildExamination();
    void buildSpray();
    void buildMedicine();
    // The examination tools and the drinking spoon, in the scene; the bottles and the spoon, in the cabinet.
    void addTools();
    void addCabinetTools();
    void startEcg();
    // Shared steps of every tool.
    void toolFinishedGrowth();
    // Tool number `tool` is done; the last of the five shows the next button.
    void markDone(int tool);
    // The bottles and spoon inside the cabinet take touches only while it is open (not scaled to 0).
    bool cabinetOpen() const;
    engine::Vec2 inCabinet(engine::Vec2 world) const;
    void putBottleBack(engine::Sprite* bottle, int number);
    void dropsFall(bool thenCompleted);
    bool bottleOverJar() const;
    bool spoonOverJar() const;
    bool spoonOverBottle() const;
    bool spoonAtMouth() const;

    // A panel button (by number) whose tool has not been used; takeOut brings that tool out.
    bool unused(int tool) const;
    void takeOut(int tool);

    // --- examination side ---
    engine::Sprite* background = nullptr;
    engine::Sprite* mother = nullptr;
    engine::Sprite* eyesClosed = nullptr;
    engine::Sprite* hair = nullptr;
    BabyLayer* babyScreen = nullptr;
    engine::Sprite* scannerScreen = nullptr;
    engine::Sprite* toolPanel = nullptr;
    std::array<engine::Sprite*, kToolCount> toolButtons{};
    engine::Sprite* ecgWire = nullptr;
    engine::Sprite* ecgMonitor = nullptr;
    engine::Sprite* ecgTrace = nullptr;
    engine::Sprite* scannerProbe = nullptr;
    engine::Sprite* stethoscope = nullptr;
    engine::Sprite* heartMarker = nullptr;
    engine::Sprite* thoughtBubble = nullptr;
    engine::Sprite* heartIcon = nullptr;
    ProgressBar progress;
    engine::Emitter* rainbow = nullptr;

    bool toolsEnabled = false;
    std::bitset<kToolCount> done;  // by tool number - 1
    bool complete = false;
    bool stethoscopeBusy = false;
    bool scannerReady = false;
    int cabinetOpenCount = 0;
    household::BarSteps barSteps;
    DragTools tools;
    DragTools cabinetTools;  // taken at a point in the cabinet's space, moved by the finger in the scene's
    engine::Vec2 fingerStep{};  // the last move's step back from the finger, for the baby on the screen

    // --- medicine side ---
    engine::Sprite* spray = nullptr;
    engine::Sprite* sprayMist = nullptr;
    engine::Sprite* cabinet = nullptr;
    engine::Sprite* closet = nullptr;
    engine::Sprite* shelf = nullptr;
    std::array<engine::Sprite*, kBottleCount> syrupBottles{};
    std::array<engine::Sprite*, kPrescribedCount> prescriptionIcons{};
    engine::Sprite* jarLiquid = nullptr;
    engine::Sprite* mixedLiquid = nullptr;
    engine::Sprite* jar = nullptr;
    engine::Sprite* cabinetSpoon = nullptr;
    engine::Sprite* spoonMedicine = nullptr;
    engine::Sprite* drop = nullptr;
    engine::Sprite* medicineBottle = nullptr;
    engine::Sprite* bottleLiquid = nullptr;
    engine::Sprite* drinkingSpoon = nullptr;
    engine::Sprite* mouthMarker = nullptr;

    engine::Sprite* selectedSyrup = nullptr;
    int selectedSyrupNumber = -1;
    bool syrupSelectable = true;
    int dropsGiven = 0;
    bool spoonReady = false;
    bool jarReady = false;
    bool bottleReady = false;
    bool drinkReady = false;
};
