#include "levels/care/BabyCareScene2.h"

#include "app/DragTools.h"
#include "app/ThingTags.h"
#include "app/RunState.h"
#include "levels/care/CareCommon.h"

using namespace engine;

namespace {

using thing::kHeld;
using thing::kWanted;

// Depths: the toys, the thought cloud and its first wish, then the later wishes; a held toy is drawn
// above all of them. The next button and the hand guide lie above those, the progress bar and the
// sparkle on top.
constexpr int kToyZ = 10;
constexpr int kThoughtZ = 10;
constexpr int kLaterWishZ = 16;
constexpr int kHeldToyZ = 17;
constexpr int kButtonZ = 20;
constexpr int kTopZ = 100;
// A held toy let go under the home button glides back to its place in this time.
constexpr double kBackSeconds = 0.5;

constexpr int kToyCount = 5;
// Toy positions, in picture order (fractions of the window).
constexpr float kToyPos[kToyCount][2] = {
    {0.869336f, 0.292084f}, {0.70726f, 0.292084f}, {0.240437f, 0.292084f},
    {0.483997f, 0.292084f}, {0.067135f, 0.332084f},
};

constexpr float kThoughtX = 0.783328f, kThoughtY = 0.830595f;

// Children of the baby's body, in its own coordinates.
constexpr Vec2 kDressPos{303.10812f, 233.0988f};
constexpr Vec2 kFacePos{297.03128f, 386.34857f};
constexpr Vec2 kEyesPos{293.28128f, 491.34848f};

// The scene's places (fractions of the window).
constexpr Frac kBackgroundPos{0.5f, 0.5f};
constexpr Frac kBabyPos{0.578323f, 0.49871f};
constexpr Frac kTablePos{0.499512f, 0.121171f};
constexpr Frac kDropZonePos{0.868462f, 0.4125f};
constexpr Frac kNextButtonPos{0.9f, 0.78f};
constexpr Frac kGuideFrom{0.908392f, 0.24375f};
constexpr Frac kGuideTo{0.908392f, 0.414583f};

// The hidden spot toys are carried to is drawn at this scale.
constexpr float kDropZoneScale = 0.3f;

// The progress bar starts half full and grows a tenth for each toy given.
constexpr float kBarStart = 0.5f;
constexpr float kBarStep = 0.1f;

// The next button swells and shrinks while it waits.
constexpr double kNextGrowSeconds = 0.8, kNextShrinkSeconds = 0.5;
constexpr float kNextBig = 0.9f, kNextSmall = 0.8f;

constexpr float kSparkleScale = 2.5f;
constexpr float kSparkleLife = 0;

// A toy given to the baby sits a little above the spot and rocks, then slides off to the left.
constexpr Vec2 kGivenLift{0, 15};
constexpr double kRockSeconds = 1;
constexpr float kRockAngle = 5;
constexpr double kGivenStaySeconds = 2, kGivenLeaveSeconds = 1;
constexpr Vec2 kGivenLeaveStep{1000, 0};

std::string thoughtPath(int number) { return GameLayer::numbered("2 baby care scene/thinking/toys/%d.png", number); }

}  // namespace

bool BabyCareScene2::init() {
    if (!GameLayer::init()) return false;
    toycount1 = 0;
    thinkcount = 1;
    setKeypadEnabled(true);
    buildLayout();
    addToys();
    setTouchEnabled(true);
    return true;
}

void BabyCareScene2::buildLayout() {
    background = addSprite("4 baby birthday scene/bg.png", at(kBackgroundPos), 0);
    background->setOpacity(255);
    babyBody = addSprite("4 baby birthday scene/character/baby-body.png", at(kBabyPos), 1);
    dress = addSprite("4 baby birthday scene/character/dress.png", kDressPos, 1, babyBody);
    happyFace = addSprite("4 baby birthday scene/character/happy.png", kFacePos, 10, babyBody);
    happyFace->setVisible(false);
    normalFace = addSprite("4 baby birthday scene/character/normal.png", kFacePos, 10, babyBody);
    eyesClosed = addSprite("4 baby birthday scene/character/eye-close.png", kEyesPos, 10, babyBody);
    eyesClosed->setOpacity(0);
    eyesClosed->runAction(blinkLoop());
    table = addSprite("4 baby birthday scene/table.png", at(kTablePos), 2);

    toys.reserve(kToyCount);
    for (int i = 0; i < kToyCount; ++i) {
        auto* toy = Sprite::create(engine(), numbered("2 baby care scene/toys 2/%d.png", i + 1));
        addChild(toy, kToyZ);
        toys.push_back(toy);
        toy->setPosition(at(kToyPos[i][0], kToyPos[i][1]));
    }
    toys.front()->setTag(kWanted);

    progress = addProgressBar(kBarStart, kTopZ);
    dropZone = addSprite("others/next.png", at(kDropZonePos), 0);
    dropZone->setScale(kDropZoneScale);
    dropZone->setVisible(false);
    thoughtCloud = addSprite("others/popup.png", at(kThoughtX, kThoughtY), kThoughtZ);
    thoughtPicture = addSprite(thoughtPath(1), at(kThoughtX, kThoughtY), kThoughtZ);
    showParticle();
    nextButton = addSprite("others/next.png", at(kNextButtonPos), kButtonZ);
    nextButton->setVisible(false);
    nextButton->runAction(
        forever(sequence(scaleTo(kNextGrowSeconds, kNextBig), scaleTo(kNextShrinkSeconds, kNextSmall))));
    addHomeButton();
    const Vec2 guideFrom = at(kGuideFrom);
    handGuide = addSprite("checkup scene/hand.png", guideFrom, kButtonZ);
    handGuide->runAction(guideLoop(guideFrom, at(kGuideTo)));
}

void BabyCareScene2::showParticle() { sparkle = showParticle12345(kSparkleScale, kSparkleLife, kTopZ, true); }

void BabyCareScene2::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;

    touchHome(p);
    touchNext(p, "sounds/sparkle.wav");
    toyTools.take(p);
}

void BabyCareScene2::deliver(Sprite* toy) {
    const Vec2 spot = dropZone->position() + kGivenLift;
    toy->setPosition(spot);
    toy->runAction(
        forever(sequence(rotateTo(kRockSeconds, kRockAngle), rotateTo(kRockSeconds, -kRockAngle))));
    toy->runAction(sequence(delay(kGivenStaySeconds), moveTo(kGivenLeaveSeconds, spot - kGivenLeaveStep),
                            call([this] { toyoutscreen(); })));
    normalFace->setVisible(false);
    happyFace->setVisible(true);
    playSound("sounds/Baby Giggle.wav");
    sparkle->setPosition(dropZone->position());
    sparkle->resetSystem();
    playSound("sounds/sparkle.wav");
}

// The wished-for toy (one at a time) is taken and given when it meets the drop zone. A picked-up toy
// that is let go stays where the finger left it, still held, and follows the next drag.
void BabyCareScene2::addToys() {
    for (Sprite* toy : toys) {
        toyTools.add({.picture = toy, .home = toy->position(), .target = dropZone,
                      .ready = [toy] { return toy->tag() == kWanted; },
                      .onTake = [this, toy] {
                          handGuide->setVisible(false);
                          toy->setZOrder(kHeldToyZ);
                      },
                      .onArrival = [this, toy] { deliver(toy); },
                      .onMove = [toy] { toy->stopAllActions(); },  // its way back to its place
                      .staysHeld = true,
                      .tagsHold = true,
                      .homeWhenCovered = kBackSeconds});
    }
}

void BabyCareScene2::onTouchesMoved(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    toyTools.move(p);
}

void BabyCareScene2::onTouchesEnded(const TouchSet& /*touches*/) { toyTools.release(); }

void BabyCareScene2::toyoutscreen() {
    normalFace->setVisible(true);
    happyFace->setVisible(false);
    ++toycount1;
    progress.growTo(progress.bar->scaleX() + kBarStep);
    playSound("sounds/ToolsComingGoing.mp3");
    thoughtPicture->setVisible(false);
    thoughtPicture->removeFromParent();
    ++thinkcount;
    thoughtPicture = addSprite(thoughtPath(thinkcount), at(kThoughtX, kThoughtY), kLaterWishZ);
    if (toycount1 <= kToyCount - 1) {
        toys[static_cast<std::size_t>(toycount1)]->setTag(kWanted);
    } else {
        nextButton->setVisible(true);
        raiseProgress();
    }
}
