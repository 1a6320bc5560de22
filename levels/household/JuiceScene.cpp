/*
 * Runs the juice kitchen as a chain of unlocks: a fruit dropped on the juicer arms the pusher, the
 * pusher's arrival starts press(), and the end of the pusher's trip calls stopAnimation(), which
 * arms the next fruit or ends the level. The ready flags decide which picture a touch may take.
 * stage counts the presses begun, and the fruit, the glass frames and the next unlock are chosen
 * from it. init must build the pictures before addTools(), whose rows keep pointers to them and
 * read their positions.
 */
#include "levels/household/JuiceScene.h"

#include "engine/core/Log.h"

using namespace engine;

namespace {


constexpr Frac kPusherHome{0.489167f, 0.276758f};
constexpr Frac kHandFrom{0.6871f, 0.307487f};
constexpr Frac kHandTo{0.267115f, 0.450196f};
// Where a fruit rests on top of the juicer (the banana a little lower and to the left).
constexpr Frac kFruitRest{0.242742f, 0.459297f};
constexpr Frac kBananaRest{0.202742f, 0.409297f};
// The pusher's press: over the juicer, down, up, home.
constexpr Frac kPressOver{0.242742f, 0.532461f};
constexpr Frac kPressDown{0.242742f, 0.452461f};
constexpr Frac kPressUp{0.242742f, 0.543281f};
// How far the fruit sinks into the juicer while it is pressed.
constexpr float kFruitSink = 150.0f;
// Matches the pusher's path: 1 s to get over the juicer and 0.5 s of waiting, so fruit and juice
// start just as it moves down.
constexpr double kJuiceStart = 1.5;
// A fruit or the pusher let go under another picture glides back in this time.
constexpr double kBackSeconds = 0.5;

constexpr const char* kDropAtlas = "8 kitchen scene/juice/drop.plist";
constexpr const char* kGlassAtlas = "8 kitchen scene/juice/glass.plist";
constexpr const char* kClick = "sounds/click.mp3";

// What each press does: the bar's new length, the glass frames (up to `glassLast`, `glassDelay` each).
struct PressStep {
    float bar;
    int glassLast;
    double glassDelay;
};
// Indexed by the stage before the press. The bar goes on from the 0.5 that the eating scene's five
// steps of 0.1 reach, to 0.7, 0.8 and 1.0.
constexpr PressStep kPressSteps[JuiceScene::kLastStage] = {
    {0.7f, 2, 2.0},
    {0.8f, 4, 2.0},
    {1.0f, 5, 1.0},
};

}  // namespace

bool JuiceScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    buildLayout();
    addTools();
    eyesClosed->runAction(blinkLoop());
    apple->runAction(pulseLoop(1, 0.8f, 1));
    hand->runAction(guideLoop(at(kHandFrom), at(kHandTo)));
    appleReady = true;
    stage = 0;
    setTouchEnabled(true);
    return true;
}

void JuiceScene::buildLayout() {
    auto& atlases = engine().atlases;
    background = addSprite("8 kitchen scene/bg.png", at(0.5f, 0.5f), 0);
    girl = addSprite("6 little girl ready for school/bachi.png", at(0.429852f, 0.378125f), 0);
    hair = addSprite("6 little girl ready for school/hairs/1.png", {182.96182f, 675.68097f}, 1, girl);
    eyesClosed = addSprite("6 little girl ready for school/character/eye-close.png", {190.20894f, 712.3494f}, 10, girl);
    eyesClosed->setOpacity(0);
    happyFace = addSprite("6 little girl ready for school/character/happy.png", {190.20705f, 643.2647f}, 10, girl);
    table = addSprite("8 kitchen scene/table.png", {479.87592f, 165.50056f}, 1);
    pusher = addSprite("8 kitchen scene/machine/2.png", at(kPusherHome), 4);
    juicer = addSprite("8 kitchen scene/machine/1.png", at(0.169099f, 0.334505f), 4);
    plate = addSprite("8 kitchen scene/machine/plate.png", at(0.732377f, 0.264779f), 3);
    apple = addSprite("8 kitchen scene/machine/apple.png", at(0.659461f, 0.329649f), 3);
    banana = addSprite("8 kitchen scene/machine/banana.png", at(0.794877f, 0.304258f), 3);
    strawberry = addSprite("8 kitchen scene/machine/strawberry.png", at(0.697221f, 0.26129f), 3);
    glass = addSprite("8 kitchen scene/glass.png", at(0.363626f, 0.283855f), 3);
    dropMarker = addSprite("8 kitchen scene/machine/drop-area.png", at(0.230884f, 0.458464f), 3);
    dropMarker->setVisible(false);

    auto addFrame = [&](const char* atlas, const char* frame, Frac pos) {
        // The atlas is loaded before a frame is looked up in it by name.
        atlases.addFramesFromFile(atlas);
        auto* s = Sprite::createWithFrame(engine(), frame);
        s->setPosition(at(pos));
        s->setAnchorPoint({0.5f, 0.0f});
        s->setVisible(false);
        addChild(s, 2);
        return s;
    };
    juiceStream = addFrame(kDropAtlas, "d1.png", {0.316353f, 0.308984f});
    lastJuiceStream = addFrame(kDropAtlas, "d1.png", {0.316353f, 0.308984f});
    glassJuice = addFrame(kGlassAtlas, "j5.png", {0.369473f, 0.218489f});

    progress = addProgressBar(0.5f, 0);
    hand = addSprite("checkup scene/hand.png", at(kHandFrom), 100);
    addHomeButton();
}

ActionPtr JuiceScene::Animation2(const char* format, int count, double delay) {
    return animateFrames(frameNames(format, 1, count), delay, false);
}

// press() raises stage before it calls this, so the first press plays only j2, the second j3 and
// j4, and the third j4 and j5.
ActionPtr JuiceScene::Animation(const char* format, int count, double delay) const {
    return animateFrames(frameNames(format, stage + 1, count), delay, false);
}

// Each fruit in its turn, then the pusher, go onto the drop marker over the juicer. One let go where it
// cannot be seen or touched goes back to its place.
void JuiceScene::addTools() {
    // A fruit taken on its way back to the plate stops there.
    const auto take = [this](Sprite* fruit) {
        playSound(kClick);
        fruit->stopAllActions();
    };
    // Only the apple has the guiding hand, which its first take hides for good, and a pulse to
    // stop.
    tools.add({.picture = apple, .home = apple->position(), .target = dropMarker,
               .ready = [this] { return appleReady; },
               .onTake = [this] {
                   playSound(kClick);
                   hand->setVisible(false);
                   apple->stopAllActions();
               },
               .onArrival = [this] {
                   appleReady = false;
                   dropFruit(apple, at(kFruitRest));
               },
               .homeWhenCovered = kBackSeconds});
    tools.add({.picture = strawberry, .home = strawberry->position(), .target = dropMarker,
               .ready = [this] { return strawberryReady; },
               .onTake = [this, take] { take(strawberry); },
               .onArrival = [this] {
                   strawberryReady = false;
                   dropFruit(strawberry, at(kFruitRest));
               },
               .homeWhenCovered = kBackSeconds});
    tools.add({.picture = banana, .home = banana->position(), .target = dropMarker,
               .ready = [this] { return bananaReady; },
               .onTake = [this, take] { take(banana); },
               .onArrival = [this] {
                   bananaReady = false;
                   dropFruit(banana, at(kBananaRest));
                   banana->setScaleX(0.95f);
               },
               .homeWhenCovered = kBackSeconds});
    tools.add({.picture = pusher, .home = at(kPusherHome), .target = dropMarker,
               .ready = [this] { return pusherReady; },
               .onTake = [this] {
                   // The pulse is stopped at the take, so press() starts its path with no scaling
                   // running alongside.
                   playSound(kClick);
                   pusher->stopAllActions();
               },
               .onArrival = [this] { press(); },
               .homeWhenCovered = kBackSeconds});
}

void JuiceScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    touchHome(p);
    tools.take(p);
}

void JuiceScene::onTouchesMoved(const TouchSet& touches) {
    engine::logDebug("TouchesMoved.....");
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    tools.move(p);
}

// The fruit glides onto the juicer and the pusher starts to pulse: it may be taken now.
void JuiceScene::dropFruit(Sprite* fruit, Vec2 rest) {
    fruit->runAction(moveTo(1, rest));
    pusherReady = true;
    pusher->runAction(pulseLoop(1, 0.8f, 1));
}

void JuiceScene::press() {
    pusherReady = false;
    // The trip lasts 1 + 0.5 + 1 + 1 + 0.5 + 1 = 5 s, and its final call is what moves the game
    // on. The pusher stays locked until stopAnimation() has armed another fruit and that fruit has
    // been dropped.
    pusher->runAction(sequence(moveTo(1, at(kPressOver)), delay(0.5),
                               moveTo(1, at(kPressDown)), moveTo(1, at(kPressUp)),
                               delay(0.5), moveTo(1, at(kPusherHome)),
                               call([this] { stopAnimation(); })));

    if (stage >= kLastStage) return;  // every fruit has been pressed already
    // stage is 0 to 2 here and serves as the index; it is raised below, before Animation() and the
    // delayed startAnimation() read it.
    const PressStep& step = kPressSteps[stage];
    Sprite* fruit = stage == 0 ? apple : stage == 1 ? strawberry : banana;
    ++stage;
    progress.growTo(step.bar);
    // The fruits sink in the apple's column, since the apple already rests on the juicer. The
    // banana, resting further left (0.203 against 0.243 of the width), slides right as it goes
    // down.
    const Vec2 sunk{apple->position().x, fruit->position().y - kFruitSink};
    fruit->runAction(sequence(delay(kJuiceStart), moveTo(1, sunk)));
    if (fruit == banana) banana->runAction(sequence(delay(kJuiceStart), scaleTo(1, 0.6f)));
    glassJuice->runAction(sequence(delay(kJuiceStart), Animation("j%d.png", step.glassLast, step.glassDelay)));
    // The stream starts at 1.5 s and stopAnimation() ends it at 5 s, so it runs for 3.5 s.
    after(kJuiceStart, [this] { startAnimation(); });
}

void JuiceScene::startAnimation() {
    // Both streams stand at the same place and play the same frames; the third press uses the
    // second one.
    Sprite* stream = juiceStream;
    if (stage == kLastStage) {
        engine::logDebug("333333");
        stream = lastJuiceStream;
    } else {
        engine::logDebug("12");
    }
    stream->setVisible(true);
    glassJuice->setVisible(true);
    // One round is 3 frames of 0.2 s, 0.6 s in all, and repeats until stopAnimation() stops the
    // sprite's actions.
    stream->runAction(forever(sequence(Animation2("d%d.png", 3, 0.2))));
}

void JuiceScene::stopAnimation() {
    // Clearing both streams saves asking which one ran. glassJuice is left alone, since the second
    // press's frames run from 1.5 s to 5.5 s, past this call.
    for (Sprite* stream : {juiceStream, lastJuiceStream}) {
        stream->stopAllActions();
        stream->setVisible(false);
    }
    // stage now says how many fruits are done, so 1 arms the strawberry and 2 the banana.
    switch (stage) {
    case 1:
        strawberryReady = true;
        break;
    case 2:
        bananaReady = true;
        break;
    case kLastStage:
        raiseProgress();
        takeScreenShot();
        changeSceneTo("PopUp");
        break;
    default:
        break;
    }
}

void JuiceScene::takeScreenShot() { takeLevelPhoto({}); }

void JuiceScene::onTouchesEnded(const TouchSet&) {
    engine::logDebug("TouchesEnded.....");
    tools.release();
}

