/*
 * Builds the birthday level on top of the dress-up frame: init lays out the pictures back to
 * front, then turns on touches and adds the star burst. After that the inherited touch handling
 * turns a tapped tool into a category choice, so no play logic lives here.
 */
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

}  // namespace

BabyBirthdayScene::BabyBirthdayScene() : DressUpScene(kRules, kCategories) {}

bool BabyBirthdayScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);

    background = addSprite("4 baby birthday scene/bg.png", at(0.5f, 0.5f), 0);
    buildTray(kTray);
    using namespace birthday;
    // The body comes first because the faces and closing eyes become its children, with positions
    // measured inside it. The dress shares z 1 and the table sits at 2, in front of both.
    body = addSprite(kBody.picture, kBody.pos, 1);
    dress = addSprite(kDress.picture, kDress.pos, 1);
    addFace(Face::Happy, kHappyFace.picture, kHappyFace.pos, body, 10, false);
    addFace(Face::Normal, kNormalFace.picture, kNormalFace.pos, body, 10, true);
    addFace(Face::Sad, kSadFace.picture, kSadFace.pos, body, 10, false);
    addEyes(kEyes.picture, kEyes.pos, body);
    addStartItems({kCap, kBib, kCake, kToy1, kToy2});
    table = addSprite("4 baby birthday scene/table.png", at(0.499512f, 0.121171f), 2);
    addNextButton(16);
    addHomeButton();
    progress = addProgressBar(0.0f, 0);

    setTouchEnabled(true);
    playSound("sounds/sparkle.wav");
    addSparkle(2.0f, 0.3f, 10, false, birthday::kFaceArea);
    return true;
}

void BabyBirthdayScene::takeScreenShot() { takeLevelPhoto({toolTray, nextButton}); }
