#include "levels/care/BabySpaScene.h"

#include <algorithm>
#include <utility>

#include "app/Design.h"
#include "app/StarBurst.h"
#include "engine/core/Log.h"
#include "levels/care/BabySpaLayout.h"
#include "levels/care/CareCommon.h"

using namespace engine;

namespace {

// The bath: the background is centred; the two water layers bob between a high and a low place.
constexpr Frac kCentre{0.5f, 0.5f};
constexpr Vec2 kWater1High{428.9543f, 721.89355f}, kWater1Low{428.9543f, 712};
constexpr Vec2 kWater2High{428.9543f, 731.89355f}, kWater2Low{428.9543f, 721};
constexpr double kWaterBobSeconds = 2;

using baby_spa::kBabyPos;
using baby_spa::kBodyArea;
using baby_spa::kEyesClosedPos;
using baby_spa::kFacePos;
using baby_spa::kHeadArea;

// The closing eyes stay open, shut for a moment, then stay open longer.
constexpr double kBlinkOpenSeconds = 1, kBlinkShutSeconds = 0.25, kBlinkRestSeconds = 2.2;

// The shelf the tools sit on. A tool on the shelf is drawn at depth 0, a held one above the foam.
constexpr Frac kToolGridPos{0.162538f, 0.514991f};
constexpr float kToolScale = 0.8f;
constexpr int kToolZ = 0;
constexpr int kHeldZ = 10;

// The tools on the shelf, top to bottom, and where they live (their homes).
constexpr Frac kShampooHome{0.154731f, 0.869806f};
constexpr Frac kSoapHome{0.154731f, 0.708348f};
constexpr Frac kShowerIconHome{0.154731f, 0.546889f};
constexpr Frac kSpongeHome{0.154731f, 0.386473f};
constexpr Frac kDuckHome{0.154731f, 0.218764f};

// Where the shower head rests, and where it flies when let go during the shampoo rinse.
constexpr Frac kShowerRest{0.143999f, 0.555472f};
constexpr Frac kShowerShampooDrop{0.07979f, 0.436293f};

constexpr int kHitAreaZ = 13;

// The hand guide, the duck's target and the sparkle are drawn above everything else; the next button
// above a held tool.
constexpr int kOverlayZ = 100;
constexpr int kNextButtonZ = 16;
constexpr float kSparkleScale = 2;

// The shampoo bottle tips over the head and a drop falls from it.
constexpr Frac kShampooDropStart{0.536f, 0.901829f};
constexpr Frac kShampooDropEnd{0.552f, 0.828636f};
constexpr double kShampooDropSeconds = 0.5;
constexpr Frac kShampooTipped{0.64f, 0.873343f};
constexpr float kShampooTipAngle = -35;
constexpr double kShampooTippedSeconds = 0.3, kShampooUprightSeconds = 0.2;

using baby_spa::kShowerAnchor;
using baby_spa::kSprayAreaPos;
using baby_spa::kSprayAreaScale;
constexpr double kShowerBackSeconds = 0.4;

// The water coming out of the shower head.
struct SprayLook {
    Frac pos;
    float scale, startSize, endSize, emissionRate;
    Vec2 gravity;
    float radialAccel, rotation;
};
constexpr SprayLook kSpray{.pos = baby_spa::kSprayPos,
                           .scale = 0.6f,
                           .startSize = 3,
                           .endSize = 50,
                           .emissionRate = 600,
                           .gravity = {0, -700},
                           .radialAccel = 500,
                           .rotation = baby_spa::kSprayRotation};

// The duck's target in the water blinks until the duck is there; the duck then rocks on the water.
constexpr Frac kDuckTargetPos{0.857333f, 0.464768f};
constexpr float kDuckTargetScale = 0.6f;
constexpr double kDuckTargetBlinkSeconds = 0.5;
constexpr Frac kDuckAfloat{0.863999f, 0.488756f};
constexpr double kDuckRockSeconds = 2;
constexpr float kDuckRockAngle = 5;

// The hand guide of each step: from the tool to where it goes. The head and body steps end with the
// hand's fingertip on the box the tool is tested against: the fingertip of "handGuid.png", tilted by the
// loop's -15 degrees, lies 28 points left of and 49 above the picture's centre.
struct GuidePath {
    Frac from, to;
};
constexpr Vec2 kFingertip{-28, 49};
constexpr Frac guideOnto(const baby_spa::HitArea& area) {
    return {area.pos.x - kFingertip.x / kDesignSize.w, area.pos.y - kFingertip.y / kDesignSize.h};
}
constexpr GuidePath kGuideShampoo{{0.214666f, 0.84931f}, guideOnto(kHeadArea)};
constexpr GuidePath kGuideSponge{{0.195999f, 0.362819f}, guideOnto(kHeadArea)};
constexpr GuidePath kGuideShowerShampoo{{0.219999f, 0.505997f}, guideOnto(kHeadArea)};
constexpr GuidePath kGuideSoap{{0.209333f, 0.656672f}, guideOnto(kBodyArea)};
constexpr GuidePath kGuideShowerSoap{{0.219999f, 0.505997f}, guideOnto(kBodyArea)};
constexpr GuidePath kGuideDuck{{0.206666f, 0.20015f}, {0.905333f, 0.443778f}};
// Each loop the hand tilts, waits, glides to the target, waits there and jumps back.
constexpr float kGuideTilt = -15;
constexpr double kGuideTiltSeconds = 0.3, kGuideWaitSeconds = 0.2, kGuideGlideSeconds = 1,
                 kGuideHoldSeconds = 0.3;

// The progress bar grows by a fifth for each step done.
constexpr float kBarStep = 0.2f;

// A tool whose turn it is swells and shrinks back on the shelf.
constexpr float kPulseBig = 1.15f, kPulseRest = 1;
constexpr double kShowerPulseSeconds = 0.9, kSoapPulseSeconds = 0.75;

// The giggle: the smile bounces a few times while the plain face is hidden.
constexpr double kGiggleSeconds = 1.6;
constexpr int kGiggleBounces = 4;
constexpr double kGiggleBounceSeconds = 0.2;
constexpr float kSmileSquash = 0.7f;
// After the last sparkle the baby says thank you and the next button shows.
constexpr double kThanksDelaySeconds = 2;

// Foam sprites that finish a scrub.
constexpr std::size_t kShampooFoamCount = 100;
constexpr std::size_t kSoapFoamCount = 200;
// Foam depths: both lie under a held tool.
constexpr int kShampooFoamZ = 8;
constexpr int kSoapFoamZ = 2;
// Rinsed foam vanishes at once, and leaves its list after the fade and the wait.
constexpr double kFoamFadeSeconds = 0.7, kFoamGoneSeconds = 1;

constexpr const char* kClick = "sounds/click.mp3";
constexpr const char* kSparkleSound = "sounds/sparkle.wav";
constexpr const char* kScrub = "sounds/Brush Scrub.wav";
constexpr const char* kCry = "sounds/Baby Cry.wav";
constexpr const char* kShower = "sounds/shower2.wav";
constexpr const char* kFoamPicture = "3 baby spa scene/shampoo.png";

ActionPtr bob(Vec2 low, Vec2 high) {
    return forever(sequence(moveTo(kWaterBobSeconds, low), moveTo(kWaterBobSeconds, high)));
}

}  // namespace

bool BabySpaScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    buildLayout();
    iconShampooFlag = true;
    setTouchEnabled(true);
    return true;
}

void BabySpaScene::buildLayout() {
    background = addSprite("3 baby spa scene/bg.png", at(kCentre), 0);
    water1 = addSprite("3 baby spa scene/water-1.png", kWater1High, 0);
    water1->runAction(bob(kWater1Low, kWater1High));
    water2 = addSprite("3 baby spa scene/water-2.png", kWater2High, 0);
    water2->runAction(bob(kWater2Low, kWater2High));
    progress = addProgressBar(0, 0);

    babyBody = addSprite("baby scene/baby-body.png", at(kBabyPos), 0);
    eyesClosed = addSprite("baby care scene/eye-close.png", kEyesClosedPos, 0, babyBody);
    eyesClosed->setOpacity(0);
    eyesClosed->runAction(forever(sequence(delay(kBlinkOpenSeconds), fadeIn(0), delay(kBlinkShutSeconds),
                                           fadeOut(0), delay(kBlinkRestSeconds))));
    normalFace = addSprite("baby care scene/simple.png", at(kFacePos), 0);
    sadFace = addSprite("baby care scene/sad.png", at(kFacePos), 0);
    sadFace->setOpacity(0);
    smileFace = addSprite("baby care scene/smile.png", at(kFacePos), 0);
    smileFace->setOpacity(0);

    toolGrid = addSprite("grid.png", at(kToolGridPos), 0);
    const std::pair<Sprite**, std::pair<const char*, Frac>> tools[] = {
        {&shampooIcon, {"3 baby spa scene/items/1.png", kShampooHome}},
        {&soapIcon, {"3 baby spa scene/items/2.png", kSoapHome}},
        {&showerIcon, {"3 baby spa scene/items/3.png", kShowerIconHome}},
        {&spongeIcon, {"3 baby spa scene/items/4.png", kSpongeHome}},
        {&duckIcon, {"3 baby spa scene/items/5.png", kDuckHome}},
    };
    for (const auto& [member, def] : tools) {
        *member = addSprite(def.first, at(def.second), kToolZ);
        (*member)->setScale(kToolScale);
    }

    shampooDrop = addSprite("3 baby spa scene/shampooDrop.png", at(kShampooDropStart), 0);
    shampooDrop->setVisible(false);
    soapFoamList.reserve(kSoapFoamCount);
    foamList.reserve(kShampooFoamCount);

    // Hidden hit boxes on the head and the body.
    headArea = Sprite::createRect(engine(), kHeadArea.size);
    headArea->setPosition(at(kHeadArea.pos));
    headArea->setVisible(false);
    addChild(headArea, kHitAreaZ);
    bodyArea = Sprite::createRect(engine(), kBodyArea.size);
    bodyArea->setPosition(at(kBodyArea.pos));
    bodyArea->setVisible(false);
    addChild(bodyArea, kHitAreaZ);

    duckTarget = addSprite("circle.png", at(kDuckTargetPos), kOverlayZ);
    duckTarget->setScale(kDuckTargetScale);
    duckTarget->setOpacity(0);

    handGuide = addSprite("handGuid.png", at(kGuideShampoo.from), kOverlayZ);
    startHandGuide(at(kGuideShampoo.from), at(kGuideShampoo.to));

    taskCompletionParticle();

    addNextButton(kNextButtonZ);
    addHomeButton();
    addTools();
}

void BabySpaScene::taskCompletionParticle() {
    sparkle = Emitter::create(engine(), "star.plist");
    sparkle->setPosition(at(kCentre));
    sparkle->setScale(kSparkleScale);
    addChild(sparkle, kOverlayZ);
    sparkle->stopSystem();
}

void BabySpaScene::showParticle() {
    showerSpray = Emitter::create(engine(), "showerParticle.plist");
    showerSpray->setPosition(at(kSpray.pos));
    showerSpray->setScale(kSpray.scale);
    showerSpray->setStartSize(kSpray.startSize);
    showerSpray->setEndSize(kSpray.endSize);
    showerSpray->setEmissionRate(kSpray.emissionRate);
    showerSpray->setGravity(kSpray.gravity);
    showerSpray->setRadialAccel(kSpray.radialAccel);
    showerSpray->setRotation(kSpray.rotation);
    showerHead->addChild(showerSpray, 0);
    showerSpray->stopSystem();
}

// --- helpers -------------------------------------------------------------------------------------

void BabySpaScene::startHandGuide(Vec2 from, Vec2 to) {
    handGuide->stopAllActions();
    // A scrub leaves the guide paused; a paused node would keep the new loop frozen too.
    handGuide->resumeActions();
    handGuide->setVisible(true);
    handGuide->setRotation(0);
    handGuide->setPosition(from);
    handGuide->runAction(forever(sequence(rotateTo(kGuideTiltSeconds, kGuideTilt), delay(kGuideWaitSeconds),
                                          moveTo(kGuideGlideSeconds, to), delay(kGuideHoldSeconds),
                                          rotateTo(0, 0), moveTo(0, from))));
}

void BabySpaScene::pauseHandGuide() {
    handGuide->pauseActions();
    handGuide->setVisible(false);
}

void BabySpaScene::resumeHandGuide() {
    handGuide->resumeActions();
    handGuide->setVisible(true);
}

void BabySpaScene::stopHandGuide() {
    handGuide->stopAllActions();
    handGuide->setVisible(false);
}

void BabySpaScene::sparkleAt(const Node* tool) { sparkleAt(tool->position()); }

void BabySpaScene::sparkleAt(Vec2 want) {
    placeBurstClearOf(*sparkle, want, baby_spa::kFaceArea, winSize);
    sparkle->resetSystem();
    playSound(kSparkleSound);
}

void BabySpaScene::barStep() { progress.growTo(progress.bar->scaleX() + kBarStep); }

void BabySpaScene::pulseIcon(Node* icon, double seconds) {
    icon->runAction(pulseLoop(seconds, kPulseBig, kPulseRest));
}

void BabySpaScene::flyHome(Node* tool, Vec2 home, std::function<void()> then) {
    tool->runAction(sequence(moveTo(care::returnFlightSeconds(tool->position()), home), call(std::move(then))));
}

void BabySpaScene::cryFace(bool crying) {
    normalFace->setOpacity(crying ? 0 : 255);
    sadFace->setOpacity(crying ? 255 : 0);
}

void BabySpaScene::giggle(bool thenActivateNext) {
    playSound("sounds/Baby Giggle.wav");
    normalFace->runAction(sequence(fadeOut(0), delay(kGiggleSeconds), fadeIn(0)));
    smileFace->setOpacity(255);
    smileFace->setScaleY(kSmileSquash);
    std::vector<ActionPtr> steps;
    steps.push_back(repeat(kGiggleBounces, sequence(scaleTo(kGiggleBounceSeconds, 1, kSmileSquash),
                                                    scaleTo(kGiggleBounceSeconds, 1, 1))));
    steps.push_back(fadeOut(0));
    if (thenActivateNext) steps.push_back(call([this] { activateNextBtn(); }));
    smileFace->runAction(sequence(std::move(steps)));
}

// --- step starts and re-arming -------------------------------------------------------------------

void BabySpaScene::onShelf(bool& turn, Node* icon) {
    turn = true;
    icon->setZOrder(kToolZ);
    if (icon == soapIcon) logDebug("avhlvaksfsajga");  // the game's own debug line for the soap
}

void BabySpaScene::showerOnShelf(bool& turn) {
    turn = true;
    showerHead->setVisible(false);
    showerIcon->setVisible(true);
}

void BabySpaScene::activateSpongeShampoo() {
    sparkleAt(spongeIcon);
    barStep();
    startHandGuide(at(kGuideSponge.from), at(kGuideSponge.to));
    onShelf(spongeShampooFlag, spongeIcon);
}

void BabySpaScene::activateShowerShampoo() {
    sparkleAt(showerIcon);
    pulseIcon(showerIcon, kShowerPulseSeconds);
    showerHead = addSprite("3 baby spa scene/shower.png", at(kShowerRest), 0);
    showerHead->setAnchorPoint(kShowerAnchor);
    showerHead->setVisible(false);
    sprayArea = addSprite("1.png", at(kSprayAreaPos), 0, showerHead);
    sprayArea->setScale(kSprayAreaScale);
    sprayArea->setVisible(false);
    showParticle();
    addShowerTools();
    barStep();
    startHandGuide(at(kGuideShowerShampoo.from), at(kGuideShowerShampoo.to));
    showerOnShelf(showerShampooFlag);
}

void BabySpaScene::activateSoapIcon() {
    sparkleAt(soapIcon);
    pulseIcon(soapIcon, kSoapPulseSeconds);
    showerHead->setVisible(false);
    showerIcon->setVisible(true);
    showerIcon->stopAllActions();
    barStep();
    startHandGuide(at(kGuideSoap.from), at(kGuideSoap.to));
    onShelf(soapIconFlag, soapIcon);
}

void BabySpaScene::activateShowerSoap() {
    sparkleAt(showerIcon);
    pulseIcon(showerIcon, kShowerPulseSeconds);
    barStep();
    startHandGuide(at(kGuideShowerSoap.from), at(kGuideShowerSoap.to));
    showerOnShelf(showerSoapFlag);
}

void BabySpaScene::activateDuck() {
    sparkleAt(duckIcon);
    showerHead->setVisible(false);
    showerIcon->setVisible(true);
    showerIcon->stopAllActions();
    duckTarget->runAction(
        forever(sequence(fadeIn(kDuckTargetBlinkSeconds), fadeOut(kDuckTargetBlinkSeconds))));
    startHandGuide(at(kGuideDuck.from), at(kGuideDuck.to));
    onShelf(toyDuckFlag, duckIcon);
}

void BabySpaScene::activateNextBtn() {
    sparkleAt(at(kCentre));
    after(kThanksDelaySeconds, [this] { characterSmile(); });
    giggle(false);
}

void BabySpaScene::characterSmile() {
    nextButton->setVisible(true);
    playSound("sounds/Thankyou Child.wav");
    raiseProgress();
}

void BabySpaScene::removeShampoo(Node* foam) { std::erase(foamList, foam); }
void BabySpaScene::removeSoap(Node* foam) { std::erase(soapFoamList, foam); }

// --- touches -------------------------------------------------------------------------------------

// One tool at a time is ready: each step's flag is set only after the step before has ended. A touch on
// the held tool (a second finger) takes it once more.
void BabySpaScene::addTools() {
    tools.add({.picture = shampooIcon, .home = at(kShampooHome), .target = headArea,
               .ready = [this] { return iconShampooFlag; },
               .onTake = [this] { pickUp(shampooIcon); },
               // The bottle tips, a drop falls, the sponge step starts.
               .onArrival = [this] {
                   playSound(kClick);
                   stopHandGuide();
                   handGuide->setRotation(0);
                   iconShampooFlag = false;
                   shampooIcon->setRotation(kShampooTipAngle);
                   shampooDrop->setVisible(true);
                   shampooDrop->runAction(sequence(moveTo(kShampooDropSeconds, at(kShampooDropEnd)),
                                                   call([this] { activateSpongeShampoo(); })));
                   shampooIcon->runAction(sequence(moveTo(0, at(kShampooTipped)),
                                                   delay(kShampooTippedSeconds),
                                                   rotateTo(kShampooUprightSeconds, 0),
                                                   moveTo(0, at(kShampooHome))));
               },
               .onRelease = [this](const DragTools::Row& row) {
                   iconShampooFlag = false;
                   flyHome(shampooIcon, row.home, [this] { onShelf(iconShampooFlag, shampooIcon); });
               },
               .retake = true,
               .tagsHold = true});
    tools.add({.picture = spongeIcon, .home = at(kSpongeHome), .target = headArea,
               .ready = [this] { return spongeShampooFlag; },
               .onTake = [this] { pickUp(spongeIcon); },
               .onArrival = [this] {
                   stopScrub(spongeSoundOn);
                   spongeShampooFlag = false;
                   handGuide->stopAllActions();
                   shampooDrop->setOpacity(0);
                   flyHome(spongeIcon, at(kSpongeHome), [this] { activateShowerShampoo(); });
               },
               .onRelease = [this](const DragTools::Row& row) {
                   stopAllSounds();
                   spongeSoundOn = false;
                   spongeShampooFlag = false;
                   flyHome(spongeIcon, row.home, [this] { onShelf(spongeShampooFlag, spongeIcon); });
                   resumeHandGuide();
               },
               .onMove = [this] { scrubOver(spongeIcon, headArea, kShampooFoamZ, foamList, spongeSoundOn); },
               .arrived = [this] { return scrubbed(spongeIcon, headArea, foamList, kShampooFoamCount); },
               .retake = true,
               .tagsHold = true});
    tools.add({.picture = soapIcon, .home = at(kSoapHome), .target = bodyArea,
               .ready = [this] { return soapIconFlag; },
               .onTake = [this] {
                   soapIcon->stopAllActions();
                   soapIcon->setScale(1);
                   pickUp(soapIcon);
               },
               .onArrival = [this] {
                   stopScrub(soapSoundOn);
                   stopHandGuide();
                   soapIconFlag = false;
                   flyHome(soapIcon, at(kSoapHome), [this] { activateShowerSoap(); });
               },
               .onRelease = [this](const DragTools::Row& row) {
                   stopAllSounds();
                   soapSoundOn = false;
                   logDebug("dfshfgldsagfbas");
                   resumeHandGuide();
                   soapIconFlag = false;
                   flyHome(soapIcon, row.home, [this] { onShelf(soapIconFlag, soapIcon); });
               },
               .onMove = [this] { scrubOver(soapIcon, bodyArea, kSoapFoamZ, soapFoamList, soapSoundOn); },
               .arrived = [this] { return scrubbed(soapIcon, bodyArea, soapFoamList, kSoapFoamCount); },
               .retake = true,
               .tagsHold = true});
    // The duck into the water: the baby giggles and the level ends.
    tools.add({.picture = duckIcon, .home = at(kDuckHome), .target = duckTarget,
               .ready = [this] { return toyDuckFlag; },
               .onTake = [this] { pickUp(duckIcon); },
               .onArrival = [this] {
                   barStep();
                   toyDuckFlag = false;
                   stopHandGuide();
                   handGuide->setRotation(0);
                   duckTarget->stopAllActions();
                   duckTarget->setOpacity(0);
                   duckIcon->setPosition(at(kDuckAfloat));
                   duckIcon->runAction(forever(sequence(rotateTo(kDuckRockSeconds, -kDuckRockAngle),
                                                        rotateTo(kDuckRockSeconds, kDuckRockAngle))));
                   giggle(true);
               },
               .onRelease = [this](const DragTools::Row& row) {
                   toyDuckFlag = false;
                   flyHome(duckIcon, row.home, [this] { onShelf(toyDuckFlag, duckIcon); });
               },
               .retake = true,
               .tagsHold = true});
}

// The icon on the shelf is where the shower is taken; the head is what follows the finger, over the
// shampoo foam first, then over the soap foam.
void BabySpaScene::addShowerTools() {
    tools.add({.picture = showerHead, .home = at(kShowerRest),
               .ready = [this] { return showerShampooFlag; },
               .onTake = [this] { pickUpShower(touchAt); },
               .onArrival = [this] { rinsed(showerShampooFlag, &BabySpaScene::activateSoapIcon); },
               .onRelease = [this](const DragTools::Row&) {
                   showerShampooFlag = false;
                   releaseShower(at(kShowerShampooDrop), showerShampooFlag);
               },
               .onMove = [this] {
                   startShowerLoop();
                   rinse(foamList, &BabySpaScene::removeShampoo);
               },
               .arrived = [this] { return allRinsed(foamList); },
               .grip = showerIcon,
               .retake = true,
               .tagsHold = true});
    tools.add({.picture = showerHead, .home = at(kShowerRest),
               .ready = [this] { return showerSoapFlag; },
               .onTake = [this] {
                   pickUpShower(touchAt);
                   playSound(kShower);
               },
               .onArrival = [this] { rinsed(showerSoapFlag, &BabySpaScene::activateDuck); },
               .onRelease = [this](const DragTools::Row& row) {
                   showerSoapFlag = false;
                   releaseShower(row.home, showerSoapFlag);
               },
               .onMove = [this] {
                   startShowerLoop();
                   rinse(soapFoamList, &BabySpaScene::removeSoap);
               },
               .arrived = [this] { return allRinsed(soapFoamList); },
               .grip = showerIcon,
               .retake = true,
               .tagsHold = true});
}

void BabySpaScene::pickUp(Sprite* tool) {
    tool->setZOrder(kHeldZ);
    playSound(kClick);
}

void BabySpaScene::pickUpShower(Vec2 p) {
    showerIcon->setVisible(false);
    showerHead->setVisible(true);
    showerHead->setPosition(p);
    showerHead->setZOrder(kHeldZ);
    showerSpray->resetSystem();
}

void BabySpaScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;

    touchHome(p);
    touchAt = p;
    tools.take(p);
    touchNext(p, kSparkleSound);
}

void BabySpaScene::scrubOver(const Sprite* tool, const Node* area, int foamZ, std::vector<Node*>& foam,
                             bool& soundOn) {
    if (!tool->boundingBox().intersects(area->boundingBox())) return;
    pauseHandGuide();
    scrub(tool->position(), foamZ, foam, soundOn);
}

bool BabySpaScene::scrubbed(const Sprite* tool, const Node* area, const std::vector<Node*>& foam,
                            std::size_t enough) {
    return tool->boundingBox().intersects(area->boundingBox()) && foam.size() >= enough;
}

void BabySpaScene::scrub(Vec2 p, int foamZ, std::vector<Node*>& foam, bool& soundOn) {
    if (!soundOn) {
        stopSound(scrubSoundId);
        soundOn = true;
        scrubSoundId = playSound(kScrub, true);
        playSound(kCry, true);
    }
    cryFace(true);
    auto* bubble = addSprite(kFoamPicture, p, foamZ);
    foam.push_back(bubble);
}

void BabySpaScene::stopScrub(bool& soundOn) {
    stopSound(scrubSoundId);
    stopAllSounds();
    soundOn = false;
}

void BabySpaScene::startShowerLoop() {
    if (showerSoundOn) return;
    showerSoundOn = true;
    showerSpray->resetSystem();
    stopSound(showerSoundId);
    showerSoundId = playSound(kShower, true);
    playSound(kCry, true);
}

void BabySpaScene::rinse(std::vector<Node*>& foam, void (BabySpaScene::*remove)(Node*)) {
    // Walk a copy: a rinsed sprite leaves the list only later, but keep the walk independent of that.
    const std::vector<Node*> sprites = foam;
    for (auto it = sprites.rbegin(); it != sprites.rend(); ++it) {
        Node* bubble = *it;
        const Vec2 inShower = showerHead->convertToNodeSpace(convertToWorldSpace(bubble->position()));
        if (!sprayArea->boundingBox().contains(inShower)) continue;
        pauseHandGuide();
        if (bubble->opacity() == 255) {
            // The foam vanishes at once and leaves its list 1.7 s later. (A fade-out would first bring it
            // back to full opacity; fading to 0 from 0 keeps it gone for the same 0.7 s.)
            bubble->setOpacity(0);
            bubble->runAction(sequence(fadeTo(kFoamFadeSeconds, 0), delay(kFoamGoneSeconds),
                                       call([this, remove, bubble] { (this->*remove)(bubble); })));
        }
    }
}

// The rinse is done once no foam shows: a rinsed sprite vanishes at once (and leaves its list only
// after its fade), so the step ends with the spray that takes the last visible foam.
bool BabySpaScene::allRinsed(const std::vector<Node*>& foam) {
    return std::none_of(foam.begin(), foam.end(), [](const Node* bubble) { return bubble->opacity() == 255; });
}

// The rinse is over: the shower flies back to its rest and the next step starts.
void BabySpaScene::rinsed(bool& flag, void (BabySpaScene::*next)()) {
    stopSound(showerSoundId);
    showerSoundOn = false;
    stopAllSounds();
    stopHandGuide();
    flag = false;
    cryFace(false);
    showerHead->runAction(
        sequence(moveTo(kShowerBackSeconds, at(kShowerRest)), call([this, next] { (this->*next)(); })));
    showerSpray->stopSystem();
}

void BabySpaScene::onTouchesMoved(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    tools.move(p);
}

void BabySpaScene::releaseShower(Vec2 home, bool& turn) {
    stopAllSounds();
    showerSoundOn = false;
    resumeHandGuide();
    showerSpray->stopSystem();
    flyHome(showerHead, home, [this, &turn] { showerOnShelf(turn); });
}

void BabySpaScene::onTouchesEnded(const TouchSet& /*touches*/) { tools.release(); }
