#include "scenes/SelectionScene.h"

#include "app/FirstScreensAhead.h"
#include "app/Levels.h"
#include "app/RunState.h"

using engine::Vec2;

namespace {

// The number picture sits at the same point of every icon, in the icon's own coordinates.
constexpr Frac kNumberAt{0.057f, 0.05f};
// A finished level's star sits on its icon's top right corner (points in the icon's own coordinates,
// from its bottom-left corner), above the number picture.
constexpr const char* kDonePicture = "selection/done.png";
constexpr float kDoneInset = 14;
constexpr int kDoneZ = 1;

// Level i is open when the progress value is greater than i - 1.
constexpr bool isOpen(int level, int progress) { return progress > level - 1; }
// Level i is finished when the progress went past it, or (level 10, which leaves the progress as it is)
// when its photo was taken in this run.
bool isFinished(int level, int progress) { return progress > level || *photoFlag(level); }

}  // namespace

bool SelectionScene::init() {
    if (!GameLayer::init()) return false;
    after(0.2, [this] { ShowAd(); });

    levelProgress = Progress::read(engine().settings);
    engine::log("Current Level Value is : %d", levelProgress);
    // A tap on an icon opens its level at once: its first screen is read on the worker meanwhile.
    first_screens_ahead::readLevels(engine(), levelProgress);
    setKeypadEnabled(true);

    background = addSprite("selection/bg.png", at(0.5f, 0.5f), 0);
    background->setOpacity(255);

    for (int i = 1; i <= kLevels; ++i) {
        auto* icon = addSprite("selection/level-icon.png", at(kLevelRows[i - 1].icon), 0);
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
        if (!isFinished(i, levelProgress)) continue;
        engine::Sprite* icon = levelIcons[i - 1];
        const engine::Size size = icon->contentSize();
        addSprite(kDonePicture, Vec2(size.w - kDoneInset, size.h - kDoneInset), kDoneZ, icon);
    }
    for (int i = 1; i <= kLevels; ++i) {
        auto* lock = addSprite("selection/lock.png", levelIcons[i - 1]->position(), 0);
        lock->setTag(i);
        lock->setVisible(!isOpen(i, levelProgress));
        levelLocks[i - 1] = lock;
    }

    addHomeButton();
    SnowParticle();
    setTouchEnabled(true);
    return true;
}

void SelectionScene::ShowAd() {
    // The flag is static and outlives the scene: the first arrival only sets it, the second asks
    // and clears it.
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
            // Stored before the change, so the choice is in place when the next scene is
            // requested.
            selectedscene = i;
            changeSceneTo(kLevelRows[i - 1].firstScene);
        }
    }
}

void SelectionScene::onBackKey() { changeSceneTo("MainScene"); }
