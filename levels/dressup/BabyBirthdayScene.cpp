#include "levels/dressup/BabyBirthdayScene.h"

using namespace engine;
using dressup::Face;
using dressup::frac;

namespace {

constexpr dressup::TrayLayout kTray{
    frac(0.007576f, 0.522746f),
    "4 baby birthday scene/tools/%d.png",
    {frac(0.110139f, 0.771614f), frac(0.110139f, 0.610156f), frac(0.110139f, 0.447656f),
     frac(0.110139f, 0.289323f), frac(0.110139f, 0.124739f)},
};

// Places inside the body picture (points from its bottom-left corner).
constexpr Vec2 kFacePos{297.03128f, 386.34857f};
constexpr Vec2 kEyesPos{293.28128f, 491.34848f};

}  // namespace

BabyBirthdayScene::BabyBirthdayScene() : DressUpScene(kRules, kCategories) {}

bool BabyBirthdayScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);

    background = addSprite("4 baby birthday scene/bg.png", at(0.5f, 0.5f), 0);
    buildTray(kTray);
    body = addSprite("4 baby birthday scene/character/baby-body.png", at(0.578323f, 0.49871f), 1);
    dress = addSprite("4 baby birthday scene/character/dress.png", at(0.590813f, 0.35496f), 1);
    addFace(Face::Happy, "4 baby birthday scene/character/happy.png", kFacePos, body, 10, false);
    addFace(Face::Normal, "4 baby birthday scene/character/normal.png", kFacePos, body, 10, true);
    addFace(Face::Sad, "4 baby birthday scene/character/sad.png", kFacePos, body, 10, false);
    addEyes("4 baby birthday scene/character/eye-close.png", kEyesPos, body);
    addStartItems({kCap, kBib, kCake, kToy1, kToy2});
    table = addSprite("4 baby birthday scene/table.png", at(0.499512f, 0.121171f), 2);
    addNextButton(16);
    addHomeButton();
    progress = addProgressBar(0.0f, 0);

    setTouchEnabled(true);
    playSound("sounds/sparkle.wav");
    sparkle = showParticle12345(2.0f, 0.3f, 10, false);
    return true;
}

void BabyBirthdayScene::takeScreenShot() { takeLevelPhoto({toolTray, nextButton}); }
