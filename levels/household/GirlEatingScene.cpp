#include "levels/household/GirlEatingScene.h"

#include "app/DragTools.h"
#include "app/ThingTags.h"
#include "app/RunState.h"
#include "app/StarBurst.h"
#include "levels/household/GirlEatingLayout.h"

using namespace engine;

namespace {


// Dishes 1..5 on the table, in list order.
constexpr Frac kDishPos[GirlEatingScene::kDishCount] = {
    {0.908368f, 0.282709f}, {0.713505f, 0.279584f}, {0.296643f, 0.259792f},
    {0.516784f, 0.259792f}, {0.096799f, 0.287917f},
};
constexpr Frac kThoughtPos{0.783328f, 0.830595f};
constexpr Frac kMouthPos{0.428181f, 0.563542f};
// An eaten dish rests this far below the centre of the mouth while it shrinks.
constexpr float kBiteDrop = 30.0f;
constexpr float kBarStep = 0.1f;
constexpr int kThoughtZ = 16;
// A held dish is drawn above the thought cloud and the wish in it.
constexpr int kHeldDishZ = kThoughtZ + 1;
// A held dish let go under the home button (which takes every touch there) could not be seen: it glides
// back to its place in this time, still held.
constexpr double kBackSeconds = 0.5;

}  // namespace

bool GirlEatingScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    foodtag = 1;
    thinkcount1 = 1;
    buildLayout();
    addDishes();
    eyesClosed->runAction(blinkLoop());
    showParticle12345();
    setTouchEnabled(true);
    return true;
}

void GirlEatingScene::buildLayout() {
    background = addSprite("8 kitchen scene/bg.png", at(0.5f, 0.5f), 0);
    background->setOpacity(255);
    girl = addSprite("6 little girl ready for school/bachi.png", at(0.429852f, 0.378125f), 0);
    eyesClosed = addSprite("6 little girl ready for school/character/eye-close.png", {189.68228f, 718.9332f}, 0, girl);
    eyesClosed->setOpacity(0);
    hair = addSprite("6 little girl ready for school/hairs/1.png", {182.96182f, 675.68097f}, 1, girl);
    normalFace = addSprite("6 little girl ready for school/character/normal.png", {190.20705f, 643.2647f}, 10, girl);
    happyFace = addSprite("6 little girl ready for school/character/happy.png", {190.20705f, 643.2647f}, 10, girl);
    happyFace->setVisible(false);
    table = addSprite("8 kitchen scene/table.png", {479.87592f, 165.50056f}, 0);

    for (int i = 0; i < kDishCount; ++i) {
        dishes[i] = addSprite(numbered("8 kitchen scene/food/%d.png", i + 1), at(kDishPos[i]), 0);
        if (i == 0) dishes[i]->setTag(thing::kWanted);
    }

    mouthMarker = addSprite("others/next.png", at(kMouthPos), 0);
    mouthMarker->setScale(0.3f);
    mouthMarker->setVisible(false);
    thoughtCloud = addSprite("others/popup.png", at(kThoughtPos), 10);
    thoughtPicture = addSprite("8 kitchen scene/thinking/1.png", at(kThoughtPos), 10);
    progress = addProgressBar(0, 10);
    addHomeButton();
}

void GirlEatingScene::showParticle12345() {
    sparkle = GameLayer::showParticle12345(2.0f, 0.0f, 10, false);
    sparkleAt(sparkle->position());
}

// Off the girl's face: beside or below her mouth, not on it.
void GirlEatingScene::sparkleAt(Vec2 want) {
    placeBurstClearOf(*sparkle, want, girl_eating::kFaceArea, winSize);
}

// The wanted dish (one at a time) is taken and eaten when it meets the mouth. A dish that is let go stays
// where it is, still held: the next drag moves it again, wherever it starts.
void GirlEatingScene::addDishes() {
    for (int i = 0; i < kDishCount; ++i) {
        Sprite* dish = dishes[i];
        tools.add({.picture = dish, .home = at(kDishPos[i]), .target = mouthMarker,
                   .ready = [dish] { return dish->tag() == thing::kWanted; },
                   .onTake = [dish] { dish->setZOrder(kHeldDishZ); },
                   .onArrival = [this, dish] { bite(dish); },
                   .onMove = [dish] { dish->stopAllActions(); },  // its way back to its place
                   .staysHeld = true,
                   .tagsHold = true,
                   .homeWhenCovered = kBackSeconds});
    }
}

void GirlEatingScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    touchHome(p);
    tools.take(p);
}

void GirlEatingScene::onTouchesMoved(const TouchSet& touches) {
    Vec2 p;
    if (touchPoint(touches, p)) tools.move(p);
}

void GirlEatingScene::onTouchesEnded(const TouchSet&) { tools.release(); }


void GirlEatingScene::bite(Sprite* dish) {
    const Vec2 mouth = mouthMarker->position();
    dish->setPosition(mouth.x, mouth.y - kBiteDrop);
    dish->runAction(scaleTo(1, 0));
    dish->runAction(sequence(delay(2), call([this] { setfoodTag(); })));
    normalFace->setVisible(false);
    happyFace->setVisible(true);
    playSound("sounds/Eating.wav");
    sparkleAt(mouth);
    sparkle->resetSystem();
    playSound("sounds/sparkle.wav");
}

void GirlEatingScene::setfoodTag() {
    normalFace->setVisible(true);
    happyFace->setVisible(false);
    progress.growTo(progress.bar->scaleX() + kBarStep);
    if (foodtag >= 0 && foodtag < kDishCount) dishes[foodtag]->setTag(thing::kWanted);
    ++foodtag;
    if (thoughtPicture) {
        thoughtPicture->setVisible(false);
        thoughtPicture->removeFromParent();
        thoughtPicture = nullptr;
    }
    ++thinkcount1;
    if (thinkcount1 > kDishCount) {
        thoughtCloud->setVisible(false);
        normalFace->setVisible(false);
        happyFace->setVisible(true);
        changeScene();
    } else {
        thoughtPicture = addSprite(numbered("8 kitchen scene/thinking/%d.png", thinkcount1),
                                   at(kThoughtPos), kThoughtZ);
    }
}

void GirlEatingScene::changeScene() { changeSceneTo("JuiceScene"); }
