#include "scenes/SelectionScene.h"

#include "app/RunState.h"

using engine::Vec2;

namespace {

struct LevelEntry {
    Frac at;                 // icon position
    const char* firstScene;  // class of the scene the icon opens
};

constexpr LevelEntry kLevelTable[SelectionScene::kLevels] = {
    {{0.79313f, 0.28125f}, "BabySpaScene"},
    {{0.544887f, 0.421875f}, "BabyCareScene"},
    {{0.252927f, 0.3875f}, "BabyBirthdayScene"},
    {{0.226386f, 0.546875f}, "SnowmanScene"},
    {{0.824356f, 0.547917f}, "ReadyForSchool"},
    {{0.590164f, 0.625f}, "GirlEatingScene"},
    {{0.802498f, 0.703125f}, "RoomCleaningScene"},
    {{0.202966f, 0.689583f}, "ReadyForOfficeScene"},
    {{0.565183f, 0.752083f}, "WeddingScene"},
    {{0.307572f, 0.883333f}, "MommyCheckupScene"},
};

// The number picture sits at the same point of every icon, in the icon's own coordinates.
constexpr Frac kNumberAt{0.057f, 0.05f};

// Level i is open when the progress value is greater than i - 1.
constexpr bool isOpen(int level, int progress) { return progress > level - 1; }

}  // namespace

bool SelectionScene::init() {
    if (!GameLayer::init()) return false;
    after(0.2, [this] { ShowAd(); });

    // First use stores 1. A value below 1 (a damaged or edited settings file) would lock every icon
    // for good, so it is treated the same way.
    auto& settings = engine::current().settings;
    levelProgress = settings.getInt(kLevelKey);
    if (levelProgress < 1) {
        settings.setInt(kLevelKey, 1);
        settings.flush();
        levelProgress = settings.getInt(kLevelKey);
    }
    engine::log("Current Level Value is : %d", levelProgress);
    setKeypadEnabled(true);

    background = addSprite("selection/bg.png", at(0.5f, 0.5f), 0);
    background->setOpacity(255);

    for (int i = 1; i <= kLevels; ++i) {
        const LevelEntry& entry = kLevelTable[i - 1];
        auto* icon = addSprite("selection/level-icon.png", at(entry.at), 0);
        icon->setTag(i);
        levelIcons[i - 1] = icon;
        if (levelProgress == i) pulse(icon, 1.2f, 1.0f);
    }
    for (int i = 1; i <= kLevels; ++i) {
        auto* number = addSprite(numbered("selection/%d.png", i), at(kNumberAt), 0, levelIcons[i - 1]);
        number->setTag(i);
        levelNumbers[i - 1] = number;
    }
    for (int i = 1; i <= kLevels; ++i) {
        auto* lock = addSprite("selection/lock.png", levelIcons[i - 1]->position(), 0);
        lock->setTag(i);
        lock->setVisible(!isOpen(i, levelProgress));
        levelLocks[i - 1] = lock;
    }

    homeButton = addHomeButton();
    SnowParticle();
    setTouchEnabled(true);
    return true;
}

void SelectionScene::ShowAd() {
    if (flagShowAd) {
        requestInterstitial("main");
        flagShowAd = false;
    } else {
        flagShowAd = true;
    }
}

void SelectionScene::onTouchesBegan(const engine::TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    if (hit(homeButton, p)) changeSceneTo("MainScene");
    for (int i = 1; i <= kLevels; ++i) {
        if (hit(levelIcons[i - 1], p) && isOpen(i, levelProgress)) {
            selectedscene = i;
            changeSceneTo(kLevelTable[i - 1].firstScene);
        }
    }
}

void SelectionScene::onBackKey() { changeSceneTo("MainScene"); }
