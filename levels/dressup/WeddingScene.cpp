/*
 * Sets up the bride's dress-up level: init lays out the background, tray, body and eyes, then the
 * start items and buttons. Choosing items is left to DressUpScene, which gets this level's rules
 * and categories through the constructor.
 */
#include "levels/dressup/WeddingScene.h"

using namespace engine;
using dressup::frac;

namespace {

constexpr dressup::TrayLayout kTray{
    frac(-0.003353f, 0.503996f),
    "10 wedding scene/tools/%d.png",
    {frac(0.09921f, 0.774153f), frac(0.09921f, 0.605403f), frac(0.09921f, 0.449153f), frac(0.09921f, 0.285612f),
     frac(0.09921f, 0.124153f)},
};

}  // namespace

WeddingScene::WeddingScene() : DressUpScene(kRules, kCategories) {}

bool WeddingScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);

    background = addSprite("10 wedding scene/bg.png", at(0.5f, 0.5f), 0);
    buildTray(kTray);
    body = addSprite(wedding::kBody.picture, wedding::kBody.pos, 1);
    // The eyes are attached to body, so body has to exist first.
    addEyes(wedding::kEyes.picture, wedding::kEyes.pos, body);
    addStartItems({kDress, kFlower, kCrown, kBack, kHair});
    progress = addProgressBar(0.0f, 100);
    addNextButton(16);
    addHomeButton();

    setTouchEnabled(true);
    playSound("sounds/sparkle.wav");
    addSparkle(2.5f, 0.0f, 10, true, wedding::kFaceArea);
    return true;
}

void WeddingScene::takeScreenShot() { takeLevelPhoto({toolTray, nextButton}); }
