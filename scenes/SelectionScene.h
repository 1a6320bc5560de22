#pragma once
// The level selection: ten level icons, open or locked by the stored progress; the next level pulses.
#include <array>

#include "app/GameLayer.h"

class SelectionScene : public GameLayer {
    PEBBLE_SCENE(SelectionScene)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onBackKey() override;

    // The paced interstitial request: every second arrival asks for one.
    void ShowAd();

    // Run-wide values (see app/RunState.h).
    static inline int selectedscene = 1;
    static inline bool flagShowAd = false;
    static inline bool flaglevel1 = false, flaglevel2 = false, flaglevel3 = false, flaglevel4 = false,
                       flaglevel5 = false, flaglevel6 = false, flaglevel7 = false, flaglevel8 = false,
                       flaglevel9 = false, flaglevel10 = false;
    // The photo flag of level 1 to 10; null for any other number.
    static bool* photoFlag(int level);

    static constexpr int kLevels = 10;

private:
    int levelProgress = 0;
    engine::Sprite* background = nullptr;
    engine::Sprite* homeButton = nullptr;
    std::array<engine::Sprite*, kLevels> levelIcons{};
    std::array<engine::Sprite*, kLevels> levelNumbers{};
    std::array<engine::Sprite*, kLevels> levelLocks{};
};
