/*
 * Runs the school level, where four tools change the girl's outfit and the fifth opens a packing
 * game. showBag lays out the things, and each drag then goes from the touch handlers through
 * DragTools to fits and packed, until the fifth thing calls finishBag. bagOpen decides whether
 * things can be picked up, packedCount tracks the packing, and the tag of each packed sprite tells
 * whether its place is filled. Packing and outfit choices share the wardrobe flags and the
 * progress bar, so the level can be completed from either side.
 */
#include "levels/dressup/ReadyForSchool.h"

#include <string>

using namespace engine;
using dressup::Face;
using dressup::frac;

namespace {

constexpr dressup::TrayLayout kTray{
    frac(-0.003353f, 0.503996f),
    "6 little girl ready for school/tools/%d.png",
    {frac(0.110139f, 0.768945f), frac(0.110139f, 0.614778f), frac(0.110139f, 0.446028f), frac(0.110139f, 0.282487f),
     frac(0.110139f, 0.11707f)},
};

constexpr const char* kThingPattern = "6 little girl ready for school/school bag/%d.png";
constexpr const char* kPackSound = "sounds/003375944-grabfleshlight-01.mp3";

// Hands the sprite back so that init can create, hide and store it in one statement. The sprite
// must not be null.
Sprite* hidden(Sprite* s) {
    s->setVisible(false);
    return s;
}

}  // namespace

ReadyForSchool::ReadyForSchool() : DressUpScene(kRules, kCategories) {}

bool ReadyForSchool::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);

    background = addSprite("6 little girl ready for school/bg.png", at(0.5f, 0.5f), 0);
    buildTray(kTray);
    // Has to exist before the sprites below that take it as their parent. They vanish with it,
    // which is why closeBag hides only the panel.
    bagPanel = hidden(addSprite("6 little girl ready for school/school bag/0.png", at(0.553385f, 0.536133f), 20));
    wornBagBack = hidden(addSprite("6 little girl ready for school/school bag/b-2.png", at(0.478385f, 0.483008f), 0));
    wornBagFront = hidden(addSprite("6 little girl ready for school/school bag/b-1.png", at(0.52526f, 0.485091f), 19));
    bagFront = hidden(addSprite("6 little girl ready for school/school bag/office-bag.png", at(0.4375f, 0.576172f), 20,
                                bagPanel));
    bagCloseButton =
        hidden(addSprite("6 little girl ready for school/school bag/close.png", at(0.772135f, 0.49707f), 0, bagPanel));
    bagPicture1 = hidden(addSprite("6 little girl ready for school/school bag/1.png", at(0.263021f, 0.362304f), 0, bagPanel));
    bagPicture2 = hidden(addSprite("6 little girl ready for school/school bag/2.png", at(0.365885f, 0.171875f), 0, bagPanel));
    for (std::size_t k = 0; k < kThings; ++k) {
        const int picture = kFirstThingPicture + static_cast<int>(k);
        looseItems[k] = hidden(addSprite(numbered(kThingPattern, picture), kThingPlaces[k].loose,
                                         kThingPlaces[k].looseZ, bagPanel));
        looseItems[k]->setTag(picture);
    }
    for (std::size_t k = 0; k < kThings; ++k) {
        const int picture = kFirstThingPicture + static_cast<int>(k);
        packedItems[k] = addSprite(numbered(kThingPattern, picture), kThingPlaces[k].packed,
                                   kThingPlaces[k].packedZ, bagPanel);
        packedItems[k]->setTag(picture);
    }
    // Must follow the loop that fills looseItems: each row copies its sprite pointer now, and
    // before that loop the pointers are null.
    addThings();
    body = addSprite(school::kBody.picture, school::kBody.pos, 1);
    addFace(Face::Happy, school::kHappyFace.picture, school::kHappyFace.pos, body, 10, false);
    addFace(Face::Normal, school::kNormalFace.picture, school::kNormalFace.pos, body, 10, true);
    addEyes(school::kEyes.picture, school::kEyes.pos, body);
    addStartItems({kClothes, kHairCatch, kShoes, kHair});
    addNextButton(333);
    addHomeButton();
    progress = addProgressBar(0.0f, 0);
    addSparkle(2.0f, 0.0f, 10, false, school::kFaceArea);

    setTouchEnabled(true);
    playSound("sounds/sparkle.wav");
    bagOpen = false;
    packedCount = 0;
    return true;
}

void ReadyForSchool::useTool(std::size_t i) {
    // The bag's row in kCategories has a null pattern and no picture to cycle, so it must not
    // reach choose.
    if (i == kBag)
        showBag();
    else
        choose(i);
}

void ReadyForSchool::showBag() {
    // Besides counting the bag as chosen, this overwrites the 9 that an earlier completion left on
    // it, so allChosen can be true again after the bag is reopened.
    wardrobe.setFlag(kBag, dressup::kChosen);
    playSound("sounds/sparkle.wav");
    for (std::size_t k = 0; k < kThings; ++k) {
        packedItems[k]->setVisible(false);
        packedItems[k]->setTag(static_cast<int>(k));
        packedItems[k]->setPosition(kThingPlaces[k].packed);
    }
    for (std::size_t k = 0; k < kThings; ++k) {
        looseItems[k]->setVisible(true);
        looseItems[k]->setTag(static_cast<int>(k));
        looseItems[k]->setPosition(kThingPlaces[k].loose);
    }
    for (Sprite* s : {bagPanel, bagCloseButton, bagPicture2, bagFront, bagPicture1}) s->setVisible(true);
    bagOpen = true;
}

// While the bag is open a thing is taken, packed ones (hidden) too. It stays where it is let go and
// follows the next drag, also once packed, until another is taken or the bag closes. It is packed when
// the finger brings it onto its own empty place. Left under the home button (which takes every touch
// there) it could not be seen: it jumps back to where it lay loose, still held.
void ReadyForSchool::addThings() {
    for (std::size_t k = 0; k < kThings; ++k) {
        things.add({.picture = looseItems[k], .home = kThingPlaces[k].loose,
                    .ready = [this] { return bagOpen; },
                    .onRelease = [this](const DragTools::Row& r) {
                        // The picture's own position is in panel space, so the button is tested
                        // against its world centre; r.home is in panel space again.
                        if (hit(homeButton, r.picture->worldBoundingBox().center())) r.picture->setPosition(r.home);
                    },
                    .onMove = [this, k] { if (fits(k)) packed(k); },
                    .staysHeld = true});
    }
}

void ReadyForSchool::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (leaving() || !touchPoint(touches, p)) return;
    touchHome(p);
    // The close button's area works whether or not the panel is shown.
    if (hitChild(bagCloseButton, p)) {
        closeBag();
        packedCount = 0;
    }
    // Things and their homes are in panel space, so the touch is converted first. The order
    // matters: after a touch on the close button bagOpen is already false and nothing is taken,
    // while a touch on the bag tool opens the panel only after this line.
    things.take(bagPanel->convertToNodeSpace(p));
    touchNext(p);
    touchTools(p);
}

void ReadyForSchool::onTouchesMoved(const TouchSet& touches) {
    Vec2 p;
    if (touchPoint(touches, p)) things.move(bagPanel->convertToNodeSpace(p));
}

void ReadyForSchool::onTouchesEnded(const TouchSet&) { things.release(); }

bool ReadyForSchool::fits(std::size_t k) const {
    // Both sprites are children of the panel, so their positions compare directly. The tag test
    // keeps a thing from counting twice, since its hidden loose sprite can still be dragged across
    // the filled place.
    return packedItems[k]->tag() != kFilled && hit(packedItems[k], looseItems[k]->position());
}

void ReadyForSchool::packed(std::size_t k) {
    playSound(kPackSound);
    packedItems[k]->setTag(kFilled);
    ++packedCount;
    packedItems[k]->setVisible(true);
    looseItems[k]->setVisible(false);
    // This is reached from a DragTools onMove callback, so closeBag calls putDown while that move
    // is still being handled.
    if (packedCount == static_cast<int>(kThings)) finishBag();
}

void ReadyForSchool::finishBag() {
    // Five more things would bring the count to 105, not 5, so the bag finishes again only after a
    // touch on the close button's area has set the count to 0.
    packedCount = kBagDone;
    if (wardrobe.allChosen()) {
        playSound("sounds/Thankyou Child.wav");
        playSound("sounds/sparkle.wav");
        wardrobe.markComplete();
        nextButton->setVisible(true);
        fillBar();
        raiseProgress();
    } else if (progress.bar->scaleX() < rules.growthLimit) {
        // Only a bar below 0.7 grows: 0.6 becomes 0.8, while 0.8 stays. Packing alone therefore
        // leaves it under 0.9, short of full.
        growBarTo(progress.bar->scaleX() + kPackGrowth);
    }
    wornBagBack->setVisible(true);
    wornBagFront->setVisible(true);
    closeBag();
}

void ReadyForSchool::closeBag() {
    bagOpen = false;
    // A thing stays held after the finger lifts, so without this the next drag would still move it
    // in the closed bag. packedCount is left to the callers.
    things.putDown();
    bagPanel->setVisible(false);
}

void ReadyForSchool::takePhotos() {
    // "next" also shows while the packing panel is open; both pictures are of the girl.
    closeBag();
    takeScreenShot();
    takeScreenShot2();
}

void ReadyForSchool::takeScreenShot() {
    takeLevelPhoto({nextButton, toolTray, progress.bar, progress.back});
}

void ReadyForSchool::takeScreenShot2() {
    // The worn bag is not in the list, so the girl keeps it in this picture too.
    savePicture("divaDoll.png", {nextButton, toolTray, progress.bar, progress.back, background, homeButton});
}
