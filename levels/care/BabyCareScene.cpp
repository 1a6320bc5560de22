#include "levels/care/BabyCareScene.h"

#include <cstdlib>
#include <utility>

#include "app/StarBurst.h"
#include "app/ThingTags.h"
#include "engine/core/Log.h"
#include "levels/care/CareCommon.h"
#include "levels/dressup/BirthdayLayout.h"

using namespace engine;

namespace {

// Children of the baby's body, in its own coordinates.
constexpr Vec2 kDressPos{303.10812f, 233.0988f};
constexpr Vec2 kEyesPos{293.28128f, 491.34848f};
constexpr Vec2 kFacePos{297.03128f, 386.34857f};
// The hidden spot a food is carried to; it sits in the scene itself, not on the body.
constexpr Vec2 kMouthPos{558.2813f, 607.5986f};

// The scene's places (fractions of the window).
constexpr Frac kBackgroundPos{0.5f, 0.5f};
constexpr Frac kBabyPos{0.578323f, 0.49871f};
constexpr Frac kTablePos{0.499512f, 0.121171f};
constexpr Frac kCloudPos{0.783328f, 0.830595f};
constexpr Frac kGuideFrom{0.436885f, 0.31875f};
constexpr Frac kGuideTo{0.577823f, 0.50875f};
// Where a drink is held to the mouth, and where eaten and drunk things leave the window.
constexpr Frac kDrinkPos{0.585842f, 0.370819f};
constexpr Frac kFlyOffPos{-1.480208f, 0.6f};
constexpr Frac kDrinkAwayPos{-2.381314f, 0.547902f};

// The foods on the table.
constexpr Frac kBananaPos{0.52943f, 0.293132f};
constexpr Frac kApplePos{0.290436f, 0.290625f};
constexpr Frac kStrawberryPos{0.700821f, 0.27409f};
constexpr Frac kCherryPos{0.604581f, 0.250272f};
constexpr Frac kBottlePos{0.897671f, 0.326526f};
constexpr Frac kJuicePos{0.109071f, 0.323401f};

// Where each fruit is shown being eaten.
constexpr Frac kAppleEatingPos{0.566078f, 0.446875f};
constexpr Frac kBananaEatingPos{0.606375f, 0.400625f};
constexpr Frac kStrawberryEatingPos{0.573885f, 0.433958f};
constexpr Frac kCherryEatingPos{0.580762f, 0.468958f};

// The baby grows from this scale to full size as the scene opens.
constexpr float kBabyStartScale = 0.7f;
// The eating pictures are drawn above the table and the foods.
constexpr int kEatingZ = 9;

// Where a wish sits in the cloud, and where an eaten fruit's wish flies off to (fractions of the window).
constexpr float kInCloudX = 0.80236f, kInCloudY = 0.839762f;
constexpr float kOffLeftX = -1.82236f, kOffLeftY = 0.859762f;
// Waiting wishes are parked at this x, and slide in to the next one; the bottle's wish sits lower.
constexpr float kParkedX = 1.82236f, kParkedInX = 0.82236f;
constexpr float kWishY = 0.859762f, kBottleWishY = 0.759762f;

constexpr float kFrameDelay = 0.3f;
// A food that has been moved is drawn above the thought cloud and the wishes in it (all at z 0).
constexpr int kMovedFoodZ = 1;
// A food let go under the home button glides back to its place on the table in this time.
constexpr double kBackSeconds = 0.5;

}  // namespace

bool BabyCareScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    buildLayout();
    feedingBottle->setTag(thing::kHeld);
    juiceBox->setTag(thing::kHeld);
    showParticle();
    setTouchEnabled(true);
    return true;
}

Sprite* BabyCareScene::addThought(const char* path, Vec2 pos) {
    auto* thought = addSprite(path, pos, 0);
    thought->runAction(forever(sequence(scaleTo(0.8, 1), scaleTo(0.5, 0.8f))));
    return thought;
}

Sprite* BabyCareScene::addEatingSprite(const char* atlas, const char* firstFrame, Vec2 pos) {
    engine().atlases.addFramesFromFile(atlas);
    auto* sprite = Sprite::createWithFrame(engine(), firstFrame);
    sprite->setPosition(pos);
    sprite->setVisible(false);
    addChild(sprite, kEatingZ);
    return sprite;
}

void BabyCareScene::buildLayout() {
    background = addSprite("4 baby birthday scene/bg.png", at(kBackgroundPos), 0);
    babyBody = addSprite("4 baby birthday scene/character/baby-body.png", at(kBabyPos), 0);
    babyBody->setScale(kBabyStartScale);
    babyBody->runAction(scaleTo(1, 1));
    dress = addSprite("4 baby birthday scene/character/dress.png", kDressPos, 0, babyBody);
    eyesClosed = addSprite("4 baby birthday scene/character/eye-close.png", kEyesPos, 0, babyBody);
    eyesClosed->setOpacity(0);
    eyesClosed->runAction(forever(sequence(delay(0.4), fadeOut(0), delay(4), fadeIn(0))));
    happyFace = addSprite("4 baby birthday scene/character/happy.png", kFacePos, 0, babyBody);
    happyFace->setOpacity(0);
    normalFace = addSprite("4 baby birthday scene/character/normal.png", kFacePos, 0, babyBody);
    mouthMarker = addSprite("4 baby birthday scene/character/normal.png", kMouthPos, 0);
    mouthMarker->setVisible(false);
    table = addSprite("4 baby birthday scene/table.png", at(kTablePos), 0);

    bananaFood = addSprite("2 baby care scene/btns/banana.png", at(kBananaPos), 0);
    appleFood = addSprite("2 baby care scene/btns/apple.png", at(kApplePos), 0);
    const Vec2 guideFrom = at(kGuideFrom);
    handGuide = addSprite("checkup scene/hand.png", guideFrom, 0);
    handGuide->runAction(guideLoop(guideFrom, at(kGuideTo)));
    strawberryFood = addSprite("2 baby care scene/btns/strawberry.png", at(kStrawberryPos), 0);
    cherryFood = addSprite("2 baby care scene/btns/cherry.png", at(kCherryPos), 0);
    feedingBottle = addSprite("2 baby care scene/btns/feeding bottel.png", at(kBottlePos), 0);
    juiceBox = addSprite("2 baby care scene/btns/juice.png", at(kJuicePos), 0);

    addFoods();
    thoughtCloud = addSprite("others/popup.png", at(kCloudPos), 0);
    // The first wish slides in at once; the others wait hidden, parked just right of the cloud.
    appleThought = addThought("2 baby care scene/thinking/food/1.png", at(kParkedX, kWishY));
    appleThought->runAction(eased(ease::bounceOut, moveTo(0.5, at(kInCloudX, kInCloudY))));
    bananaThought = addThought("2 baby care scene/thinking/food/4.png", at(kParkedX, kWishY));
    bananaThought->setVisible(false);
    const auto parked = [this](const char* path, float y) {
        auto* thought = addThought(path, at(kParkedX, y));
        thought->setVisible(false);
        thought->runAction(eased(ease::bounceOut, moveTo(0.5, at(kParkedInX, y))));
        return thought;
    };
    cherryThought = parked("2 baby care scene/btns/cherry.png", kWishY);
    strawberryThought = parked("2 baby care scene/thinking/food/3.png", kWishY);
    bottleThought = parked("2 baby care scene/thinking/food/2.png", kBottleWishY);
    juiceThought = parked("2 baby care scene/thinking/food/5.png", kWishY);

    appleEating = addEatingSprite("2 baby care scene/fruit/apple.plist", "apple - 1.png", at(kAppleEatingPos));
    bananaEating = addEatingSprite("2 baby care scene/fruit/banana.plist", "banana1.png", at(kBananaEatingPos));
    strawberryEating =
        addEatingSprite("2 baby care scene/fruit/strabry.plist", "strawberry1.png", at(kStrawberryEatingPos));
    cherryEating = addEatingSprite("2 baby care scene/fruit/chery.plist", "cherry1.png", at(kCherryEatingPos));

    progress = addProgressBar(0, 0);
    addHomeButton();
}

// The burst keeps off the baby's face: the same baby, face and place as level 3's.
static_assert(kFacePos.x == birthday::kFacePos.x && kFacePos.y == birthday::kFacePos.y);
static_assert(dressup::frac(kBabyPos.x, kBabyPos.y).x == birthday::kBody.pos.x &&
              dressup::frac(kBabyPos.x, kBabyPos.y).y == birthday::kBody.pos.y);

void BabyCareScene::showParticle() {
    sparkle = showParticle12345(2.5f, 0, 0, true);
    placeBurstClearOf(*sparkle, sparkle->position(), birthday::kFaceArea, winSize);
}

void BabyCareScene::eatingsound() { playSound("sounds/Eating.wav"); }
void BabyCareScene::juicesound() { playSound("sounds/Drink.wav"); }

// The praise draws from the C library's generator, which the game never seeds.
void BabyCareScene::createEffect() { playSound(care::praiseSoundFor(lrand48())); }

void BabyCareScene::happy(bool on) {
    normalFace->setOpacity(on ? 0 : 255);
    happyFace->setOpacity(on ? 255 : 0);
}

// --- touches -------------------------------------------------------------------------------------

void BabyCareScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;

    touchHome(p);
    if (appleFood->isVisible() && hit(appleFood, p)) {
        handGuide->setVisible(false);
        happy(true);
    }
    if (bananaFood->isVisible() && hit(bananaFood, p)) happy(true);
    for (Sprite* fruit : {strawberryFood, cherryFood}) {
        if (fruit->isVisible() && hit(fruit, p) && !smallFruitHeld) {
            smallFruitHeld = true;
            fruit->setTag(thing::kHeld);
            happy(true);
        }
    }
    if (feedingBottle->isVisible() && hit(feedingBottle, p)) happy(true);
    if (juiceBox->isVisible() && hit(juiceBox, p)) happy(true);
}

void BabyCareScene::chewing() {
    happyFace->runAction(repeat(4, sequence(fadeOut(0.2), fadeIn(0.2))));
    normalFace->runAction(repeat(4, sequence(fadeIn(0.2), fadeOut(0.2))));
}

void BabyCareScene::eat(Sprite* fruit, Sprite* thought, Sprite* eating, const char* frameFormat, int frameCount,
                        Step then) {
    thought->runAction(moveTo(0.5, at(kOffLeftX, kOffLeftY)));
    eatingsound();
    fruit->setVisible(false);
    eating->runAction(animateFrames(frameNames(frameFormat, 1, frameCount), kFrameDelay));
    eating->setVisible(true);
    eating->runAction(sequence(delay(2), call([this, then] { (this->*then)(); })));
    chewing();
}

void BabyCareScene::drink(Sprite* drinkSprite, Step then) {
    juicesound();
    drinkSprite->setTag(thing::kDone);
    happy(false);
    drinkSprite->runAction(moveTo(0.5, at(kDrinkPos)));
    drinkSprite->runAction(sequence(delay(2), call([this, then] { (this->*then)(); })));
}

// No food is taken in the rows' sense: each follows a moving finger by itself while its own condition
// holds, in this order, and is eaten or drunk when it meets the mouth.
void BabyCareScene::addFoods() {
    const auto row = [this](Sprite* food, std::function<bool(Vec2)> follows, std::function<void()> arrival) {
        foods.add({.picture = food, .home = food->position(), .target = mouthMarker,
                   .onArrival = std::move(arrival)},
                  {.when = std::move(follows), .onFollow = [this, food] { follow(food); }});
    };
    // The apple and the banana follow the finger only while it stays on them.
    row(appleFood, [this](Vec2 p) { return appleFood->isVisible() && hit(appleFood, p); },
        [this] { eat(appleFood, appleThought, appleEating, "apple - %d.png", 6, &BabyCareScene::appleanimvisible); });
    row(bananaFood,
        [this](Vec2 p) { return bananaFood->isVisible() && hit(bananaFood, p) && bananaThought->isVisible(); },
        [this] {
            eat(bananaFood, bananaThought, bananaEating, "banana%d.png", 5, &BabyCareScene::bananaanimvisible);
        });
    // The strawberry and the cherry, once taken hold of, jump to the finger on any drag.
    row(strawberryFood,
        [this](Vec2) {
            return strawberryFood->isVisible() && strawberryFood->tag() == thing::kHeld &&
                   strawberryThought->isVisible();
        },
        [this] {
            smallFruitHeld = false;
            eat(strawberryFood, strawberryThought, strawberryEating, "strawberry%d.png", 5,
                &BabyCareScene::stra1animvisible);
        });
    row(cherryFood,
        [this](Vec2) {
            return cherryFood->isVisible() && cherryFood->tag() == thing::kHeld && cherryThought->isVisible();
        },
        [this] {
            smallFruitHeld = false;
            eat(cherryFood, cherryThought, cherryEating, "cherry%d.png", 4, &BabyCareScene::chery1animvisible);
        });
    // The drinks jump to the finger on any drag while they are wished for.
    row(feedingBottle, [this](Vec2) { return feedingBottle->tag() == thing::kHeld && bottleThought->isVisible(); },
        [this] { drink(feedingBottle, &BabyCareScene::juicebox1away); });
    row(juiceBox, [this](Vec2) { return juiceBox->tag() == thing::kHeld && juiceThought->isVisible(); },
        [this] { drink(juiceBox, &BabyCareScene::juicebox2away); });
}

void BabyCareScene::onTouchesMoved(const TouchSet& touches) {
    logDebug("TouchesMoved.....");
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    foods.move(p);
}

void BabyCareScene::follow(Sprite* food) {
    food->stopAllActions();  // its way back to the table
    if (food->zOrder() != kMovedFoodZ) food->setZOrder(kMovedFoodZ);
}

void BabyCareScene::onTouchesEnded(const TouchSet& /*touches*/) {
    logDebug("TouchesEnded.....");
    // A food left where it cannot be seen or touched (under the home button, which takes every touch
    // there) goes back to its place.
    for (const DragTools::Row& food : foods.rows()) {
        if (food.picture->isVisible() && food.picture->zOrder() == kMovedFoodZ && DragTools::covered(food.picture))
            DragTools::sendHome(food, kBackSeconds);
    }
    // A hold on a small fruit that is not wished for yet would block the other one for good (only one
    // can be held): let it go when the touch ends.
    for (auto [fruit, thought] : {std::pair{strawberryFood, strawberryThought}, std::pair{cherryFood, cherryThought}}) {
        if (smallFruitHeld && fruit->isVisible() && fruit->tag() == thing::kHeld && !thought->isVisible()) {
            fruit->setTag(thing::kDone);
            smallFruitHeld = false;
        }
    }
}

// --- call-backs ----------------------------------------------------------------------------------

void BabyCareScene::praiseAndSparkle() {
    createEffect();
    sparkle->resetSystem();
}

void BabyCareScene::flyOff(Node* food) {
    food->runAction(moveTo(0.8, at(kFlyOffPos)));
    food->runAction(forever(sequence(rotateTo(0.1, 90), rotateTo(0.1, 90))));
}

void BabyCareScene::slideIn(Node* thought) {
    thought->setVisible(true);
    thought->runAction(eased(ease::bounceOut, moveTo(0.5, at(kInCloudX, kInCloudY))));
}

void BabyCareScene::barStep() { progress.growTo(progress.bar->scaleX() + 0.1f); }

void BabyCareScene::appleanimvisible() {
    praiseAndSparkle();
    happy(false);
    flyOff(appleEating);
    slideIn(bananaThought);
    barStep();
}

void BabyCareScene::bananaanimvisible() {
    praiseAndSparkle();
    happy(false);
    flyOff(bananaEating);
    slideIn(strawberryThought);
    barStep();
}

void BabyCareScene::stra1animvisible() {
    praiseAndSparkle();
    happy(false);
    flyOff(strawberryEating);
    strawberryThought->setVisible(false);
    slideIn(cherryThought);
    barStep();
}

void BabyCareScene::chery1animvisible() {
    praiseAndSparkle();
    happy(false);
    flyOff(cherryEating);
    cherryThought->setVisible(false);
    slideIn(bottleThought);
}

void BabyCareScene::juicebox1away() {
    praiseAndSparkle();
    feedingBottle->runAction(moveTo(0.5, at(kDrinkAwayPos)));
    bottleThought->setVisible(false);
    slideIn(juiceThought);
    barStep();
}

void BabyCareScene::juicebox2away() {
    praiseAndSparkle();
    juiceThought->setVisible(false);
    juiceBox->runAction(moveTo(0.5, at(kDrinkAwayPos)));
    thoughtCloud->setVisible(false);
    barStep();
    juiceBox->runAction(sequence(delay(1), call([this] { changeScene(); })));
}

void BabyCareScene::changeScene() { changeSceneTo("BabyCareScene2"); }
