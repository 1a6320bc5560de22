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

// All three faces show this one picture at one place inside the body.
constexpr const char* kFacePicture = "10 wedding scene/character/eye-close-2.png";
constexpr Vec2 kFacePos = frac(1.347168f, 0.296952f);

}  // namespace

ReadyForOfficeScene::ReadyForOfficeScene() : DressUpScene(kRules, kCategories) {}

bool ReadyForOfficeScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    ownState.counters[kClothes] = kClothesStartCounter;

    background = addSprite("9 ready for office scene/bg.png", at(0.5f, 0.5f), 0);
    buildTray(kTray);
    body = addSprite("9 ready for office scene/character/body-.png", at(0.525304f, 0.507174f), 1);
    addFace(Face::Happy, kFacePicture, kFacePos, body, 10, false);
    addFace(Face::Normal, kFacePicture, kFacePos, body, 10, true);
    addFace(Face::Sad, kFacePicture, kFacePos, body, 10, false);
    addEyes("9 ready for office scene/character/eye-close.png", frac(0.272686f, 0.769543f), body);
    eyesClosed->setVisible(false);
    addStartItems({kClothes, kCoat, kNecklace, kShoes, kHair});
    addNextButton(16);
    addHomeButton();
    progress = addProgressBar(0.0f, 100);

    setTouchEnabled(true);
    playSound("sounds/sparkle.wav");
    sparkle = showParticle12345(2.5f, 0.0f, 10, true);
    return true;
}

void ReadyForOfficeScene::takeScreenShot() {
    // body, hair, dress (clothes), coat, necklace and shoes sit lower on the photo.
    for (Node* node : {static_cast<Node*>(body), static_cast<Node*>(items[kHair]), static_cast<Node*>(items[kClothes]),
                       static_cast<Node*>(items[kCoat]), static_cast<Node*>(items[kNecklace]),
                       static_cast<Node*>(items[kShoes])}) {
        if (node) node->setPosition(node->position() - Vec2{0.0f, kPhotoDrop});
    }
    takeLevelPhoto({nextButton});
}
