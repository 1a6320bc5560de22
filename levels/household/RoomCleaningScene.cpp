#include "levels/household/RoomCleaningScene.h"

#include "app/DragTools.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {


struct RoomObject {
    int kind;
    Frac pos;
};
constexpr RoomObject kObjects[RoomCleaningScene::kObjectCount] = {
    {1, {0.504662f, 0.606228f}}, {1, {0.119048f, 0.352083f}}, {2, {0.070648f, 0.472917f}},
    {2, {0.350687f, 0.40892f}},  {3, {0.893466f, 0.623047f}}, {3, {0.693967f, 0.563216f}},
    {4, {0.243827f, 0.494271f}}, {4, {0.659228f, 0.400261f}},
};

// The conveyor's slots, right to left: A (off-screen right), B, C, D, E (off-screen left).
constexpr float kBeltY = 0.220821f;
constexpr float kSlotX[5] = {1.224565f, 0.89644f, 0.550086f, 0.214148f, -0.131685f};
enum Slot { A, B, C, D, E };
// Where each box starts (box 1 at D, 2 at C, 3 at B, 4 at A) and the slots of its round from there.
constexpr Slot kStartSlot[RoomCleaningScene::kBoxCount] = {D, C, B, A};
constexpr Slot kRounds[RoomCleaningScene::kBoxCount][5] = {
    {E, A, B, C, D}, {D, E, A, B, C}, {C, D, E, A, B}, {B, C, D, E, A}};

// Stars in their box's own coordinates, left to right.
constexpr Vec2 kStarPos[RoomCleaningScene::kStarsPerBox] = {
    {100.58224f, 55.00104f}, {143.08224f, 55.00104f}, {181.83215f, 55.00104f}};
constexpr Frac kLabelPos{0.162846f, 0.096615f};

// An object going into a box lands this far left of the box's centre.
constexpr float kIntoBoxOffset = 100.0f;
constexpr float kBarStep = 0.125f;
// Objects lie at z 1, under the boxes (2) and the hint (3); a held one is drawn above them.
constexpr int kObjectZ = 1, kHeldObjectZ = 4;
// A held object let go under a box or a button glides back to its place in this time.
constexpr double kBackSeconds = 0.5;

constexpr const char* kClick = "sounds/click.mp3";
constexpr const char* kGrab = "sounds/003375944-grabfleshlight-01.mp3";
constexpr const char* kSparkle = "sounds/sparkle.wav";

}  // namespace

bool RoomCleaningScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    buildLayout();
    addObjects();
    startConveyor();
    hintPopup->runAction(sequence(delay(2), fadeOut(1)));
    placedCount = 0;
    setTouchEnabled(true);
    placedInBox.fill(0);
    return true;
}

void RoomCleaningScene::buildLayout() {
    background = addSprite("5 room cleaning scene/bg.png", at(0.5f, 0.5f), 0);
    wall = addSprite("5 room cleaning scene/wall.png", at(0.503122f, 0.503122f), 0);
    sofa = addSprite("5 room cleaning scene/sofa.png", at(0.609289f, 0.561459f), 0);
    for (int i = 0; i < kObjectCount; ++i) {
        roomObjects[i] = addSprite(numbered("5 room cleaning scene/room acceds/%d.png", i + 1),
                                   at(kObjects[i].pos), kObjectZ);
        roomObjects[i]->setTag(kObjects[i].kind);
    }
    for (int b = 0; b < kBoxCount; ++b) {
        boxes[b] = addSprite("5 room cleaning scene/tools/box.png", at(kSlotX[kStartSlot[b]], kBeltY), 2);
        boxes[b]->setScaleX(0.9f);
        boxes[b]->setTag(b + 1);
    }
    for (int b = 0; b < kBoxCount; ++b)
        for (int s = 0; s < kStarsPerBox; ++s) {
            Sprite* star = addSprite("5 room cleaning scene/tools/star.png", kStarPos[s], 0, boxes[b]);
            star->setVisible(false);
            stars[b * kStarsPerBox + s] = star;
        }
    for (int b = 0; b < kBoxCount; ++b)
        boxLabels[b] = addSprite(numbered("5 room cleaning scene/tools/%d.png", b + 1), at(kLabelPos), 3,
                                 boxes[b]);
    addNextButton(16);
    addHomeButton();
    progress = addProgressBar(0, 0);
    hintPopup = addSprite("5 room cleaning scene/popup.png", {174.47067f, 964}, 3);
}

// Every box moves one slot left a second and jumps from E back to A at once: a 4 s round.
void RoomCleaningScene::startConveyor() {
    for (int b = 0; b < kBoxCount; ++b) {
        std::vector<ActionPtr> round;
        for (Slot slot : kRounds[b]) round.push_back(moveTo(slot == A ? 0 : 1, at(kSlotX[slot], kBeltY)));
        boxes[b]->runAction(forever(sequence(std::move(round))));
    }
}

Vec2 RoomCleaningScene::dropPoint(int box) const {
    const Sprite* firstStar = stars[box * kStarsPerBox];
    return boxes[box]->convertToWorldSpace(firstStar->position());
}

int RoomCleaningScene::boxTaking(const Sprite* object) const {
    for (int b = 0; b < kBoxCount; ++b)
        if (object->tag() == boxes[b]->tag() && object->boundingBox().contains(dropPoint(b))) return b;
    return -1;
}

// Every object is taken by a touch on it (where objects lie over each other, each in turn, and the last
// is held), and goes into the box of its kind. Letting go keeps the hold: the held object follows the
// next drag, wherever it starts, until another object is taken. Left under a box or a button it could
// not be seen: it goes back to its place, still held.
void RoomCleaningScene::addObjects() {
    for (int i = 0; i < kObjectCount; ++i) {
        Sprite* object = roomObjects[i];
        tools.add({.picture = object, .home = at(kObjects[i].pos),
                   // An object that went into a box stays there, also while it still shrinks.
                   .ready = [object] { return object->tag() != kPutAway; },
                   .onTake = [this, object] {
                       playSound(kClick);
                       engine::logDebug("%d    object", object->tag());
                       object->setZOrder(kHeldObjectZ);
                   },
                   .onArrival = [this, object] { putAway(object, boxTaking(object)); },
                   .onMove = [object] { object->stopAllActions(); },  // its way back to its place
                   .arrived = [this, object] { return boxTaking(object) >= 0; },
                   .retake = true,
                   .staysHeld = true,
                   .homeWhenCovered = kBackSeconds});
    }
}

void RoomCleaningScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    touchHome(p);
    tools.take(p);
    touchNext(p);
}

void RoomCleaningScene::onTouchesMoved(const TouchSet& touches) {
    Vec2 p;
    if (touchPoint(touches, p)) tools.move(p);
}

void RoomCleaningScene::onTouchesEnded(const TouchSet&) { tools.release(); }

void RoomCleaningScene::putAway(Sprite* object, int box) {
    const int kind = boxes[box]->tag();
    playSound(kGrab);
    engine::logDebug("%d    bag", kind);

    const int first = (kind - 1) * kStarsPerBox;
    if (placedInBox[kind - 1] == 0) {
        stars[first]->setVisible(true);
        placedInBox[kind - 1] = 1;
    } else {
        stars[first + 1]->setVisible(true);
        stars[first + 2]->setVisible(true);
    }
    if (kind != 4) playSound(kSparkle);

    progress.growTo(barSteps.next(kBarStep));
    ++placedCount;
    object->setTag(kPutAway);
    object->setZOrder(kObjectZ);  // it sinks into the box
    const Vec2 boxPos = boxes[box]->position();
    object->runAction(moveTo(0.3, {boxPos.x - kIntoBoxOffset, boxPos.y}));
    object->runAction(scaleTo(0.3, 0));

    if (placedCount == kObjectCount) {
        placedCount = kCleanCount;
        nextButton->setVisible(true);
        raiseProgress();
    }
}

