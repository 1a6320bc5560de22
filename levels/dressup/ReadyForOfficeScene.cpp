/*
 * Builds the office level and prepares the woman for her photo. init sets up the tray, then the
 * body and the face pictures and eyes inside it, and last the worn items, buttons and bar. Choices
 * go through the base class's choose, and takePhotos leads to takeScreenShot.
 */
#include "levels/dressup/ReadyForOfficeScene.h"

using namespace engine;
using dressup::Face;
using dressup::frac;

namespace {

constexpr dressup::TrayLayout kTray{
    frac(-0.003353f, 0.503996f),
    "9 ready for office scene/tools/%d.png",
    {frac(0.116384f, 0.767058f), frac(0.116384f, 0.605599f), frac(0.116384f, 0.447266f), frac(0.116384f, 0.279558f),
     frac(0.110139f, 0.122266f)},
};

}  // namespace

ReadyForOfficeScene::ReadyForOfficeScene() : DressUpScene(kRules, kCategories) {}

bool ReadyForOfficeScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    // With the counter at 1 the first press gives picture 2, the one kCategories has her wearing
    // at the start.
    ownState.counters[kClothes] = kClothesStartCounter;

    background = addSprite("9 ready for office scene/bg.png", at(0.5f, 0.5f), 0);
    buildTray(kTray);
    using namespace office;
    body = addSprite(kBody.picture, kBody.pos, 1);
    // All three faces show one picture at one place inside the body.
    addFace(Face::Happy, kFace.picture, kFace.pos, body, 10, false);
    addFace(Face::Normal, kFace.picture, kFace.pos, body, 10, true);
    addFace(Face::Sad, kFace.picture, kFace.pos, body, 10, false);
    addEyes(kEyes.picture, kEyes.pos, body);
    eyesClosed->setVisible(false);
    addStartItems({kClothes, kCoat, kNecklace, kShoes, kHair});
    addNextButton(16);
    addHomeButton();
    progress = addProgressBar(0.0f, 100);

    setTouchEnabled(true);
    playSound("sounds/sparkle.wav");
    addSparkle(2.5f, 0.0f, 10, true, office::kFaceArea);
    return true;
}

void ReadyForOfficeScene::takeScreenShot() {
    // body, hair, dress (clothes), coat, necklace and shoes sit lower on the photo.
    for (Node* node : {static_cast<Node*>(body), static_cast<Node*>(items[kHair]), static_cast<Node*>(items[kClothes]),
                       static_cast<Node*>(items[kCoat]), static_cast<Node*>(items[kNecklace]),
                       static_cast<Node*>(items[kShoes])}) {
        // The faces and eyes are children of body and come along, so they are not in the list.
        // Body, for example, goes from y 649 to 449. The move is relative and is not taken back
        // here, so a second call would lower her again.
        if (node) node->setPosition(node->position() - Vec2{0.0f, kPhotoDrop});
    }
    takeLevelPhoto({nextButton});
}
