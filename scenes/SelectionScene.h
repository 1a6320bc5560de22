#pragma once
// The level selection: an icon for each level of the level table, open or locked by the stored
// progress; the next level pulses.
#include <array>

#include "app/GameLayer.h"
#include "app/RunState.h"

class SelectionScene : public GameLayer {
    PEBBLE_SCENE(SelectionScene)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onBackKey() override;

    // The paced interstitial request: every second arrival asks for one.
    void ShowAd();

    // Run-wide values (see app/RunState.h).
    static inline int& selectedscene = runState.selectedLevel;
    static inline bool& flagShowAd = runState.showAdNext;
    // The photo flags under the selection's names.
    static inline bool &flaglevel1 = levelPhotoTaken[0], &flaglevel2 = levelPhotoTaken[1],
                       &flaglevel3 = levelPhotoTaken[2], &flaglevel4 = levelPhotoTaken[3],
                       &flaglevel5 = levelPhotoTaken[4], &flaglevel6 = levelPhotoTaken[5],
                       &flaglevel7 = levelPhotoTaken[6], &flaglevel8 = levelPhotoTaken[7],
                       &flaglevel9 = levelPhotoTaken[8], &flaglevel10 = levelPhotoTaken[9];

    static constexpr int kLevels = kLevelCount;

private:
    int levelProgress = 0;
    engine::Sprite* background = nullptr;
    std::array<engine::Sprite*, kLevels> levelIcons{};
    std::array<engine::Sprite*, kLevels> levelNumbers{};
    std::array<engine::Sprite*, kLevels> levelLocks{};
};
