/*
 * Runs a check-up with five tools taken one at a time from a panel. takeOut() locks the panel and
 * brings the tool out; when the tool is finished, its ending step marks it through markDone(),
 * lengthens the bar and unlocks the panel, and the fifth mark brings the next button. The syrup is
 * a longer chain inside a cabinet popup: three pours, a stir, a filling, then a drink. Steps
 * follow one another through calls at the end of timed actions, while ready flags keep touches
 * out. Dragging goes through two row lists, in world and cabinet coordinates.
 */
#include "levels/household/MommyCheckupScene.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Log.h"
#include "levels/household/BabyLayer.h"
#include "levels/household/CheckupLayout.h"

using namespace engine;

namespace {


// Examination room.
constexpr Frac kCentre{0.5f, 0.5f};
using checkup::kMotherPos;
constexpr Frac kToolPanelPos{-0.003353f, 0.503996f};
constexpr Vec2 kEyesClosedPos{378.3192f, 1000.59845f};  // in the mother's own coordinates
constexpr Vec2 kHairPos{430.93942f, 933.09845f};        // in the mother's own coordinates
constexpr Frac kThoughtBubblePos{0.808679f, 0.5f};
// The fraction is of the window even for a child: at() turns it into points, which are then laid
// off in the parent's own coordinates.
constexpr Frac kHeartIconPos{0.11f, 0.095f};             // inside the thought bubble
constexpr Frac kSprayMistPos{0.166855f, 0.162407f};      // inside the spray
constexpr Frac kMouthMarkerPos{0.667838f, 0.68698f};
constexpr Frac kCabinetPos{0.50039f, 0.554167f};
constexpr int kEyesZ = 10;  // the mother's closing eyes, over her face
// The next button lies above the tools, the rainbow above everything.
constexpr int kNextButtonZ = 16;
constexpr float kRainbowScale = 0.7f, kRainbowLife = 0, kRainbowDuration = 0.5f;
constexpr int kRainbowZ = 100;

// A pulse: the seconds of one swell and the scales it goes between.
struct Pulse {
    double seconds;
    float from, to;
};
constexpr Pulse kHeartIconPulse{0.2, 0.8f, 1};

// Tool buttons in the panel, by number (1 ECG, 2 syrup, 3 stethoscope, 4 spray, 5 scanner).
constexpr float kButtonX = 0.105455f;
constexpr float kButtonY[MommyCheckupScene::kToolCount] = {0.771028f, 0.610612f, 0.44707f, 0.283528f, 0.121028f};
// Numbers start at 1, so toolButtons and the done bits are reached with tool - 1.
enum Tool { Ecg = 1, Syrup = 2, Stethoscope = 3, Spray = 4, Scanner = 5 };
// The order in which a touch tries the panel's buttons.
constexpr Tool kPanelOrder[] = {Scanner, Stethoscope, Ecg, Spray, Syrup};

// Scanner.
constexpr Frac kScreenAway{1.812499f, 0.765626f};
constexpr Frac kScreenShown = BabyLayer::kScreenShown;
constexpr Frac kProbeHome{0.55599f, 0.256836f};
// Lies left of kProbeMin (0.142 against 0.318): the limits hold the finger's drag, while the glide
// after the release is an action that sets the place itself.
constexpr Frac kProbeLetGo{0.142186f, 0.370834f};
constexpr Frac kProbeMin{0.317811f, 0.179584f}, kProbeMax{0.784686f, 0.333334f};
constexpr Vec2 kProbeAnchor{0.1f, 0.9f};
constexpr double kScreenInSeconds = 0.3, kScreenOutSeconds = 0.1;
constexpr double kProbeBackSeconds = 0.3;

// Stethoscope.
// At rest its picture (anchor 0.9, 0.2) covers the whole of its panel button, so any press on the button
// picks it up.
constexpr Vec2 kStethoAnchor{0.9f, 0.2f};
constexpr Frac kStethoHome{0.185417f, 0.46875f};
constexpr Frac kStethoMin{0.126595f, 0.071379f}, kStethoMax{0.582845f, 0.596379f};
constexpr Frac kStethoOnHeart{0.57347f, 0.471379f};
constexpr Frac kHeartStart{0.839095f, 0.423461f};
using checkup::kHeartChest;
constexpr float kHeartMarkerScale = 0.6f;
constexpr Pulse kHeartMarkerPulse{0.5, 0.4f, 0.6f};
// It glides to the heart (and home) in this time, and listens there this long.
constexpr double kStethoMoveSeconds = 0.3;
constexpr double kListenSeconds = 3;

// ECG.
using checkup::kWireShown;
// Both places have y near -1.35, far below the window, so the wire rises into view and sinks out
// again.
constexpr Frac kWireAway{0.500554f, -1.347824f}, kWireGone{0.494304f, -1.354074f};
constexpr Frac kMonitorAway{1.772429f, 0.179074f}, kMonitorShown{0.772429f, 0.179074f};
constexpr Frac kTraceStart{0.091179f, 0.156157f}, kTraceEnd{0.329304f, 0.156157f};
// Wire and monitor slide in, stay, and slide away; the check counts as done this long after it began.
constexpr double kEcgInSeconds = 0.5, kEcgShownSeconds = 4, kEcgOutSeconds = 1;
// Wire and monitor need 0.5 + 4 + 1 = 5.5 s; at 5 s they are still on their way out, and
// toolsound() stops the ECG sound while they leave.
constexpr double kEcgDoneSeconds = 5;
constexpr double kTraceSweepSeconds = 0.4;

// Spray.
constexpr Frac kSprayHome{0.09375f, 0.367708f};
constexpr double kSprayBackSeconds = 0.3;
// The mist flickers: it fades out, waits, fades in and waits, each this long.
constexpr double kMistSeconds = 0.2;

// Syrup cabinet: everything below is in the cabinet's own coordinates.
constexpr Frac kBottleSlots[MommyCheckupScene::kBottleCount] = {
    {0.64598f, 0.312917f},  {0.458626f, 0.312917f}, {0.272834f, 0.312917f},
    {0.272834f, 0.404583f}, {0.458626f, 0.404583f}, {0.64598f, 0.404583f},
};
constexpr Frac kClosetPos{0.461749f, 0.378646f};
constexpr Frac kShelfPos{0.467994f, 0.488021f};
constexpr Frac kJarLiquidPos{0.471116f, 0.105209f};
constexpr Frac kJarPos{0.469555f, 0.127084f};
constexpr Frac kDropPos{0.466042f, 0.182292f};
constexpr Frac kMedicineBottlePos{0.240828f, 0.140365f};
constexpr Vec2 kBottleLiquidPos{73.68517f, 3.583435f};  // in the medicine bottle's own coordinates
// Bottle numbers, as in the picture names and the sprite tags; the others, 1, 2 and 4, can be
// dragged but never pour.
constexpr int kPrescribed[MommyCheckupScene::kPrescribedCount] = {3, 5, 6};
constexpr Frac kPrescriptionPos[MommyCheckupScene::kPrescribedCount] = {
    {0.361827f, 0.488542f}, {0.464872f, 0.488542f}, {0.578845f, 0.488542f}};
constexpr Frac kPourPos{0.469516f, 0.198542f};
constexpr Frac kSpoonHome{0.71936f, 0.122917f};
constexpr Frac kSpoonStir{0.544575f, 0.159375f};
constexpr Frac kSpoonOverBottle{0.313817f, 0.274687f};
constexpr Vec2 kDropOverBottle{230.0f, 285.99997f};
constexpr int kTickedOff = 125;
constexpr float kPrescriptionScale = 0.6f;
// In a spoon's own coordinates: its bowl, in the 50-high strip across the middle of its 136-high picture.
constexpr Vec2 kSpoonfulPos{30, 22.000015f + 43};
// Fixed at its lower edge, so that scaling y from 0 to 1 raises the level from the bottom.
constexpr Vec2 kBottleLiquidAnchor{0.5f, 0.0f};
// Depths: the cabinet above the room; inside it the bottles and the spoon above the shelf, the jar above
// them, the liquid behind the medicine bottle's glass.
constexpr int kCabinetZ = 4;
constexpr int kBottleZ = 1, kCabinetSpoonZ = 1, kJarZ = 2, kBottleLiquidZ = -1;
constexpr double kCabinetOpenSeconds = 0.2, kCabinetCloseSeconds = 0.2;
// The cabinet stays open this long once the medicine bottle is full.
constexpr double kCabinetCloseDelay = 2;
// A pour lets drops fall one after another, each a short way down.
constexpr int kDropCount = 3;
// kDropsSeconds has to equal kDropCount times kDropFallSeconds (3 x 1 s), or the drop would vanish
// in mid fall or hang on after the last one.
constexpr double kDropFallSeconds = 1, kDropsSeconds = 3;
// The two sum to zero, so each drop starts where the first did and the sprite ends where it began.
constexpr Vec2 kDropFall{0, -40}, kDropBack{0, 40};
// The spoon stirs to and fro while the jar's liquid changes, then the medicine bottle fills.
constexpr int kStirStrokes = 3;
// 3 strokes of 2 x 0.5 s last as long as the 3 s change of the liquid; keep kStirSeconds equal to
// that product.
constexpr double kStirStrokeSeconds = 0.5, kStirSeconds = 3;
constexpr Vec2 kStirLeft{-90, 0}, kStirRight{90, 0};
// Shared by the spoonful's fade and the rising level, and equal to kDropsSeconds, so the drops end
// together with them.
constexpr double kFillSeconds = 3;
constexpr Pulse kSpoonPulse{0.5, 1.0f, 1.25f};
// Drinking spoon (a child of the scene).
constexpr Frac kDrinkHome{0.105455f, 0.700612f};
constexpr Frac kDrinkAtMouth{0.723722f, 0.717279f};
constexpr Vec2 kDrinkStart{64, 361.00003f};
constexpr int kDrinkZ = 2;
constexpr float kDrinkScale = 0.8f;
constexpr double kDrinkSeconds = 2;
constexpr int kSpoonfulTag = 1;

// Five tools at 0.2 fill the bar to 1.0, so each may call toolFinishedGrowth() just once.
constexpr float kBarStep = 0.2f;

constexpr const char* kClick = "sounds/click.mp3";
constexpr const char* kClickWav = "sounds/click.wav";
constexpr const char* kSparkle = "sounds/sparkle.wav";
constexpr const char* kWhoosh = "sounds/ToolsComingGoing.mp3";

ActionPtr pulsing(const Pulse& p) { return GameLayer::pulseLoop(p.seconds, p.from, p.to); }
ActionPtr spoonPulse() { return pulsing(kSpoonPulse); }

}  // namespace

bool MommyCheckupScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    buildExamination();
    setTouchEnabled(true);
    playSound(kSparkle);
    cabinetOpenCount = 0;
    buildMedicine();
    progress = addProgressBar(0, 0);
    showParticle1();
    // Both build steps have to come before this, as the rows store the picture pointers: the
    // drinking spoon, for one, is made in buildMedicine().
    addTools();
    addCabinetTools();
    toolsEnabled = true;
    return true;
}

void MommyCheckupScene::buildExamination() {
    background = addSprite("1 mommy chackup/bg.png", at(kCentre), 0);
    mother = addSprite("1 mommy chackup/character/body.png", at(kMotherPos), 0);
    babyScreen = BabyLayer::create(engine());
    // A null result is allowed for: the later uses of babyScreen test it too, so the scan then
    // runs without a baby picture.
    if (babyScreen) {
        babyScreen->setVisible(false);
        addChild(babyScreen, 0);
    }
    scannerScreen = addSprite("checkup scene/led.png", at(kScreenAway), 0);

    TrayLayout panel{at(kToolPanelPos), "1 mommy chackup/grid/%d.png", {}};
    for (int k = 0; k < kToolCount; ++k) panel.icons[k] = at(kButtonX, kButtonY[k]);
    toolPanel = addToolTray(panel, 0, toolButtons);

    eyesClosed = addSprite("1 mommy chackup/character/eye-close.png", kEyesClosedPos, kEyesZ, mother);
    eyesClosed->setOpacity(0);
    eyesClosed->runAction(blinkLoop());
    hair = addSprite("1 mommy chackup/character/hair.png", kHairPos, 0, mother);
    buildSpray();

    ecgWire = addSprite("checkup scene/buttons/wire.png", at(kWireAway), 0);
    ecgMonitor = addSprite("checkup scene/buttons/ecg.png", at(kMonitorAway), 0);
    // A child of the monitor, so it slides in and out with it, and its places are in the monitor's
    // coordinates.
    ecgTrace = addSprite("checkup scene/buttons/current.png", at(kTraceStart), 0, ecgMonitor);
    scannerProbe = addSprite("checkup scene/led-2.png", at(kProbeHome), 0);
    scannerProbe->setAnchorPoint(kProbeAnchor);
    scannerProbe->setVisible(false);
    stethoscope = addSprite("checkup scene/tools/stethoscope.png", at(kStethoHome), 0);
    stethoscope->setAnchorPoint(kStethoAnchor);
    stethoscope->setVisible(false);
    heartMarker = addSprite("checkup scene/point.png", at(kHeartStart), 0);
    heartMarker->setScale(kHeartMarkerScale);
    // The pulse runs from now on, also unseen; later steps only switch the marker's visibility and
    // place.
    heartMarker->runAction(pulsing(kHeartMarkerPulse));
    heartMarker->setVisible(false);
    thoughtBubble = addSprite("checkup scene/thinking/0.png", at(kThoughtBubblePos), 0);
    thoughtBubble->setVisible(false);
    heartIcon = addSprite("checkup scene/thinking/heart.png", at(kHeartIconPos), 0, thoughtBubble);
    heartIcon->runAction(pulsing(kHeartIconPulse));
    addNextButton(kNextButtonZ);
    addHomeButton();
}

void MommyCheckupScene::buildSpray() {
    spray = addSprite("checkup scene/tools/spray.png", at(kSprayHome), 0);
    spray->setVisible(false);
    sprayMist = addSprite("checkup scene/buttons/spray-particle.png", at(kSprayMistPos), 0, spray);
    sprayMist->setVisible(false);
    // Flickers endlessly from the start; the spray's row just shows or hides it.
    sprayMist->runAction(
        forever(sequence(fadeOut(kMistSeconds), delay(kMistSeconds), fadeIn(kMistSeconds), delay(kMistSeconds))));
}

void MommyCheckupScene::buildMedicine() {
    cabinet = addSprite("1 mommy chackup/syrub/popup.png", at(kCabinetPos), kCabinetZ);
    // Scale 0 means closed, which cabinetOpen() reads; the children shrink along with it.
    cabinet->setScale(0);
    closet = addSprite("1 mommy chackup/syrub/closet.png", at(kClosetPos), 0, cabinet);
    shelf = addSprite("1 mommy chackup/syrub/bar.png", at(kShelfPos), 0, cabinet);
    for (int n = 1; n <= kBottleCount; ++n) {
        Sprite* bottle = addSprite(numbered("1 mommy chackup/syrub/%d.png", n),
                                   at(kBottleSlots[n - 1]), kBottleZ, cabinet);
        // The tag is the bottle's number until it is poured; CreateSyrup() then sets 0.
        bottle->setTag(n);
        syrupBottles[n - 1] = bottle;
    }
    for (int i = 0; i < kPrescribedCount; ++i) {
        Sprite* icon = addSprite(numbered("1 mommy chackup/syrub/%d.png", kPrescribed[i]),
                                 at(kPrescriptionPos[i]), 0, cabinet);
        icon->setScale(kPrescriptionScale);
        // Same number as the bottle's, by which DropCompleted() finds the icon to tick off.
        icon->setTag(kPrescribed[i]);
        prescriptionIcons[i] = icon;
    }
    jarLiquid = addSprite("1 mommy chackup/syrub/w-1.png", at(kJarLiquidPos), 0, cabinet);
    mixedLiquid = addSprite("1 mommy chackup/syrub/w-2.png", at(kJarLiquidPos), 0, cabinet);
    // Sits unseen at the same point as jarLiquid; stirring fades one out and the other in, so the
    // liquid seems to change.
    mixedLiquid->setOpacity(0);
    jar = addSprite("1 mommy chackup/syrub/bottle-2.png", at(kJarPos), kJarZ, cabinet);
    cabinetSpoon = addSprite("1 mommy chackup/syrub/spoon.png", at(kSpoonHome), kCabinetSpoonZ, cabinet);
    drop = addSprite("1 mommy chackup/syrub/drop.png", at(kDropPos), 0, cabinet);
    drop->setOpacity(0);
    medicineBottle = addSprite("1 mommy chackup/syrub/bottle.png", at(kMedicineBottlePos), 0, cabinet);
    spoonMedicine = addSprite("1 mommy chackup/syrub/for-spoon.png", kSpoonfulPos, 0, cabinetSpoon);
    spoonMedicine->setOpacity(0);
    bottleLiquid =
        addSprite("1 mommy chackup/syrub/w-3.png", kBottleLiquidPos, kBottleLiquidZ, medicineBottle);
    bottleLiquid->setAnchorPoint(kBottleLiquidAnchor);
    bottleLiquid->setScaleY(0);

    drinkingSpoon = addSprite("1 mommy chackup/syrub/spoon.png", kDrinkStart, kDrinkZ);
    drinkingSpoon->setVisible(false);
    drinkingSpoon->setScale(kDrinkScale);
    addSprite("1 mommy chackup/syrub/for-spoon.png", kSpoonfulPos, 0, drinkingSpoon)->setTag(kSpoonfulTag);
    mouthMarker = addSprite("others/star 1.png", at(kMouthMarkerPos), 0);
    // Kept fully transparent: only its position is used, as the point the drinking spoon must
    // cover.
    mouthMarker->setOpacity(0);
}

void MommyCheckupScene::showParticle1() {
    rainbow = Emitter::create(engine(), "checkup scene/rainbow magicals.plist");
    rainbow->setPosition(at(kCentre));
    rainbow->setScale(kRainbowScale);
    rainbow->setLife(kRainbowLife);
    rainbow->setDuration(kRainbowDuration);
    addChild(rainbow, kRainbowZ);
    // The emitter is made once and stopped; each burst is a resetSystem() on it.
    rainbow->stopSystem();
}

// --- shared steps ------------------------------------------------------------------------------------

void MommyCheckupScene::toolFinishedGrowth() { progress.growTo(barSteps.next(kBarStep)); }

// The last of the five tools done shows the next button (once).
void MommyCheckupScene::markDone(int tool) {
    // A set bit stays set, so repeated calls for one tool, as the moving spray makes, change
    // nothing.
    done.set(static_cast<std::size_t>(tool - 1));
    if (complete || !done.all()) return;
    rainbow->resetSystem();
    playSound(kSparkle);
    complete = true;
    nextButton->setVisible(true);
}

// Tells whether a tool may still come out. The opacity of the tool's picture doubles as the mark:
// it differs from kUnused once the use has counted. The scanner also needs its button in sight,
// and the syrup goes by how often the cabinet was opened.
bool MommyCheckupScene::unused(int tool) const {
    switch (tool) {
        case Scanner: return toolButtons[Scanner - 1]->isVisible() && scannerProbe->opacity() == kUnused;
        case Stethoscope: return stethoscope->opacity() == kUnused;
        case Ecg: return ecgWire->opacity() == kUnused;
        case Spray: return spray->opacity() == kUnused;
        case Syrup: return cabinetOpenCount == 0;
        default: return false;
    }
}

// The button goes, the panel locks, the tool comes out.
void MommyCheckupScene::takeOut(int tool) {
    // Only stethoVisible() and mirrorVisible() show a button again, after their tool was let go
    // unused.
    toolButtons[tool - 1]->setVisible(false);
    // Stays false until the tool's own ending step sets it, which keeps two tools from being out
    // at once.
    toolsEnabled = false;
    switch (tool) {
        case Ecg: startEcg(); return;  // with its own sounds
        case Scanner:
            scannerReady = true;
            scannerProbe->setVisible(true);
            break;
        case Stethoscope: stethoscope->setVisible(true); break;
        case Spray: spray->setVisible(true); break;
        case Syrup:
            // As soon as the scale rises above 0, cabinetOpen() lets touches in, so they count
            // during the opening too.
            cabinet->runAction(scaleTo(kCabinetOpenSeconds, 1));
            ++cabinetOpenCount;
            break;
        default: return;
    }
    playSound(kClick);
}

// The test also guards inCabinet() on a new touch: a node scaled to 0 has no inverse transform to
// convert a point with.
bool MommyCheckupScene::cabinetOpen() const { return cabinet->scaleX() > 0 && cabinet->scaleY() > 0; }

Vec2 MommyCheckupScene::inCabinet(Vec2 world) const { return cabinet->convertToNodeSpace(world); }

// Slots are numbered from 1 like the bottles. A null bottle or a number outside 1 to kBottleCount
// is ignored, so callers need not check.
void MommyCheckupScene::putBottleBack(Sprite* bottle, int number) {
    if (bottle && number >= 1 && number <= kBottleCount)
        bottle->setPosition(at(kBottleSlots[number - 1]));
}

// --- touches -----------------------------------------------------------------------------------------

void MommyCheckupScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;

    touchHome(p);
    touchNext(p);

    // At most one tool starts per touch: the first that acts locks the panel for the others. A tool in use
    // has locked it already, so the touch that takes one out of the panel is the only one that may also
    // take it up.
    for (Tool tool : kPanelOrder)
        if (toolsEnabled && hitChild(toolButtons[tool - 1], p) && unused(tool)) takeOut(tool);

    // The stethoscope's picture covers its button, so the touch that takes it out also picks it up.
    tools.take(p);
    // take() gets a point in cabinet coordinates because the rows' pictures are the cabinet's
    // children. The move() in onTouchesMoved gets the world point instead, and each row's follow
    // converts it.
    if (cabinetOpen()) cabinetTools.take(inCabinet(p));
}

void MommyCheckupScene::onTouchesMoved(const TouchSet& touches) {
    engine::logDebug("TouchesMoved.....");
    const Touch* touch = touches.any();
    if (!touch) return;
    const Vec2 p = touch->location();
    // Previous minus current, so it points against the finger: 10 to the right gives -10. It is
    // set before tools.move(), since the probe's onMove reads it.
    fingerStep = touch->previousWorld - p;
    tools.move(p);
    cabinetTools.move(p);
}

void MommyCheckupScene::onTouchesEnded(const TouchSet&) {
    engine::logDebug("TouchesEnded.....");
    cabinetTools.release();
    tools.release();
}

// --- the tools' rows ---------------------------------------------------------------------------------

void MommyCheckupScene::addTools() {
    // The scanner has no target: holding it is the use, and the release ends it. scannerReady
    // drops at the take, so the probe cannot be caught again on its way back.
    tools.add({.picture = scannerProbe, .home = at(kProbeHome),
               .ready = [this] { return scannerReady && scannerProbe->isVisible(); },
               .onTake = [this] {
                   playSound(kClick);
                   scannerProbe->stopAllActions();
                   scannerReady = false;
                   // The baby layer is fixed at the screen's shown place, so it appears only after
                   // the screen has arrived there; earlier it would hang in the open room.
                   scannerScreen->runAction(
                       sequence(moveTo(kScreenInSeconds, at(kScreenShown)), call([this] { tvScreenFun(); })));
                   playSound(kClick);
               },
               .onRelease = [this](const DragTools::Row&) {
                   playSound(kWhoosh);
                   scannerProbe->runAction(
                       sequence(moveTo(kProbeBackSeconds, at(kProbeLetGo)),
                                call([this] { scanerVisible(); })));
               },
               // The baby slides the other way, as if the probe looked at another part of the belly.
               .onMove = [this] {
                   if (babyScreen) babyScreen->slideBaby(fingerStep);
               },
               .tagsHold = true,
               .within = DragTools::Bounds{at(kProbeMin), at(kProbeMax)}});
    // There are two endings: the heart is reached, or the stethoscope is let go before. Both set
    // stethoscopeBusy, so it cannot be taken while it glides or listens, and both end in
    // stethoVisible(), which clears the flag.
    tools.add({.picture = stethoscope, .home = at(kStethoHome), .target = heartMarker,
               .ready = [this] { return stethoscope->isVisible() && !stethoscopeBusy; },
               .onTake = [this] {
                   playSound(kClick);
                   // The marker is the row's target and was built at kHeartStart, so it is put on
                   // the chest before the drag goes on.
                   heartMarker->setPosition(at(kHeartChest));
                   heartMarker->setVisible(true);
                   stethoscope->stopAllActions();
               },
               .onArrival = [this] {
                   thoughtBubble->setVisible(true);
                   playSound("sounds/heart beat.wav", true);
                   stethoscopeBusy = true;
                   heartMarker->setVisible(false);
                   stethoscope->runAction(sequence(moveTo(kStethoMoveSeconds, at(kStethoOnHeart)),
                                                   delay(kListenSeconds), call([this] { stethoEnd(); })));
                   // Marks it as used before stethoVisible() looks, so that its button stays
                   // hidden.
                   stethoscope->setOpacity(kUsed);
               },
               .onRelease = [this](const DragTools::Row& row) {
                   stethoscopeBusy = true;
                   heartMarker->setVisible(false);
                   playSound(kWhoosh);
                   stethoscope->runAction(
                       sequence(moveTo(kStethoMoveSeconds, row.home), call([this] { stethoVisible(); })));
               },
               .tagsHold = true,
               .within = DragTools::Bounds{at(kStethoMin), at(kStethoMax)}});
    tools.add({.picture = spray, .home = at(kSprayHome),
               .ready = [this] { return spray->isVisible(); },
               .onTake = [this] {
                   playSound(kClick);
                   // Unlike the probe, a spray gliding home may be caught again. This then drops
                   // the pending mirrorVisible(), and the next release brings a new one.
                   spray->stopAllActions();
               },
               .onRelease = [this](const DragTools::Row& row) {
                   playSound(kWhoosh);
                   sprayMist->setVisible(false);
                   spray->runAction(
                       sequence(moveTo(kSprayBackSeconds, row.home), call([this] { mirrorVisible(); })));
               },
               .follow = [this](Vec2 p) -> std::optional<Vec2> {
                   if (spray->opacity() != kUnused) return std::nullopt;
                   return p;
               },
               // Moving it sprays.
               .onMove = [this] {
                   sprayMist->setVisible(true);
                   // The first movement counts as use. The bar waits for mirrorVisible(), so it
                   // grows once, however many moves there are.
                   markDone(Spray);
               },
               .tagsHold = true});
    // Arrival is judged by spoonAtMouth() instead of a target picture. Let go elsewhere, the spoon
    // jumps to kDrinkHome at once, without a glide.
    tools.add({.picture = drinkingSpoon, .home = at(kDrinkHome),
               .ready = [this] { return drinkReady && drinkingSpoon->isVisible(); },
               .onTake = [this] {
                   playSound(kClickWav);
                   drinkingSpoon->stopAllActions();
                   // The pulse may have been stopped at any size, so the scale is set back.
                   drinkingSpoon->setScale(kDrinkScale);
               },
               .onArrival = [this] { DrinkSyrup(); },
               .onRelease = [this](const DragTools::Row& row) { drinkingSpoon->setPosition(row.home); },
               .arrived = [this] { return spoonAtMouth(); },
               .tagsHold = true});
}

void MommyCheckupScene::addCabinetTools() {
    // The bottles follow the finger only while it is over the cabinet.
    const auto overCabinet = [this](Vec2 p) -> std::optional<Vec2> {
        if (!hit(cabinet, p)) return std::nullopt;
        return inCabinet(p);
    };
    for (int i = 0; i < kBottleCount; ++i) {
        Sprite* bottle = syrupBottles[i];
        cabinetTools.add({.picture = bottle, .home = at(kBottleSlots[i]),
                          .ready = [this] { return syrupSelectable; },
                          .onTake = [this, bottle, i] {
                              // The later steps work on selectedSyrup, not on the row, so it has
                              // to be set at the take.
                              selectedSyrup = bottle;
                              playSound(kClickWav);
                              selectedSyrupNumber = i + 1;
                          },
                          .onArrival = [this] { CreateSyrup(); },
                          .onRelease = [this](const DragTools::Row&) {
                              putBottleBack(selectedSyrup, selectedSyrupNumber);
                              selectedSyrup = nullptr;
                          },
                          .follow = overCabinet,
                          .arrived = [this] { return bottleOverJar(); }});
    }
    // One row serves two trips: jarReady makes the jar count as the goal, and after the stir
    // bottleReady does the same for the medicine bottle.
    cabinetTools.add({.picture = cabinetSpoon, .home = at(kSpoonHome),
                      .ready = [this] { return spoonReady; },
                      .onTake = [this] {
                          playSound(kClickWav);
                          cabinetSpoon->stopAllActions();
                          cabinetSpoon->setScale(1.0f);
                      },
                      // First into the jar to stir, then over the bottle to fill it.
                      .onArrival = [this] {
                          // Each call checks its own place and flag. Once a stir begins,
                          // spoonReady is false, so the second call returns at once; on the second
                          // trip jarReady is false and the first one returns.
                          MoveSpooninJar();
                          MoveSpooninBottle();
                      },
                      .onRelease = [this](const DragTools::Row& row) { cabinetSpoon->setPosition(row.home); },
                      .follow = [this](Vec2 p) -> std::optional<Vec2> { return inCabinet(p); },
                      .arrived = [this] { return spoonOverJar() || spoonOverBottle(); },
                      .tagsHold = true});
}

// --- examination tools -------------------------------------------------------------------------------

void MommyCheckupScene::startEcg() {
    playSound(kWhoosh);
    playSound("sounds/ecgsound.mp3", true);
    ecgWire->setOpacity(kUsed);
    ecgWire->runAction(sequence(moveTo(kEcgInSeconds, at(kWireShown)), delay(kEcgShownSeconds),
                                moveTo(kEcgOutSeconds, at(kWireGone))));
    // The call to lockFun() at 5.5 s unlocks the panel half a second after toolsound() has counted
    // the tool, when both pictures are gone.
    ecgMonitor->runAction(sequence(moveTo(kEcgInSeconds, at(kMonitorShown)), delay(kEcgShownSeconds),
                                   moveTo(kEcgOutSeconds, at(kMonitorAway)), call([this] { lockFun(); })));
    after(kEcgDoneSeconds, [this] { toolsound(); });
    ecgTrace->runAction(forever(sequence(moveTo(kTraceSweepSeconds, at(kTraceEnd)),
                                         moveTo(0, at(kTraceStart)),
                                         moveTo(kTraceSweepSeconds, at(kTraceEnd)))));
}

void MommyCheckupScene::toolsound() {
    markDone(Ecg);
    toolFinishedGrowth();
    // Ends the ECG sound; it has to come before the two sounds below, which it would cut off too.
    stopAllSounds();
    rainbow->resetSystem();
    playSound(kSparkle);
    playSound(kWhoosh);
}

void MommyCheckupScene::lockFun() { toolsEnabled = true; }

void MommyCheckupScene::tvScreenFun() {
    if (babyScreen) babyScreen->setVisible(true);
}

void MommyCheckupScene::stethoEnd() {
    rainbow->resetSystem();
    stopAllSounds();
    playSound(kSparkle);
    thoughtBubble->setVisible(false);
    playSound(kWhoosh);
    toolFinishedGrowth();
    markDone(Stethoscope);
    stethoscope->runAction(
        sequence(moveTo(kStethoMoveSeconds, at(kStethoHome)), call([this] { stethoVisible(); })));
}

void MommyCheckupScene::stethoVisible() {
    toolsEnabled = true;
    stethoscopeBusy = false;
    stethoscope->setVisible(false);
    // Let go before it reached the heart: the stethoscope can be taken again.
    if (stethoscope->opacity() == kUnused) toolButtons[Stethoscope - 1]->setVisible(true);
}

void MommyCheckupScene::scanerVisible() {
    // Any release counts as a finished scan, however short it was.
    markDone(Scanner);
    toolsEnabled = true;
    toolFinishedGrowth();
    scannerReady = true;
    if (babyScreen) babyScreen->setVisible(false);
    scannerProbe->setPosition(at(kProbeHome));
    scannerProbe->setVisible(false);
    scannerScreen->runAction(moveTo(kScreenOutSeconds, at(kScreenAway)));
}

// This level raises the progress on the touch on next, not when the next button shows.
void MommyCheckupScene::takePhotos() {
    raiseProgress();
    takeLevelPhoto({toolPanel, nextButton});
}

// --- spray -------------------------------------------------------------------------------------------

void MommyCheckupScene::mirrorVisible() {
    toolsEnabled = true;
    spray->setVisible(false);
    if (!done[Spray - 1]) {
        // Let go before it sprayed: it has not been used, so it can be taken again.
        toolButtons[Spray - 1]->setVisible(true);
        return;
    }
    rainbow->resetSystem();
    playSound(kSparkle);
    spray->setOpacity(kUsed);
    toolFinishedGrowth();
}

// --- syrup -------------------------------------------------------------------------------------------

bool MommyCheckupScene::bottleOverJar() const {
    if (!selectedSyrup) return false;
    const int tag = selectedSyrup->tag();
    const bool prescribed = std::find(std::begin(kPrescribed), std::end(kPrescribed), tag) != std::end(kPrescribed);
    // Bottle and jar are both children of the cabinet, so position and box share coordinates. A
    // poured bottle has tag 0, which is not in kPrescribed, and fails here.
    return prescribed && selectedSyrup->isVisible() && jar->boundingBox().contains(selectedSyrup->position());
}

void MommyCheckupScene::CreateSyrup() {
    if (!bottleOverJar()) return;
    // Read before the tag is cleared on the next line: DropCompleted() needs the number for the
    // slot and for the icon.
    selectedSyrupNumber = selectedSyrup->tag();
    selectedSyrup->setTag(0);  // poured: it cannot be poured again
    selectedSyrup->setPosition(at(kPourPos));
    // No bottle can be taken during the 3 s of drops, so another one cannot replace selectedSyrup
    // meanwhile.
    syrupSelectable = false;
    dropsFall(true);
}

// Two actions run side by side on the drop: one repeats the fall and the jump back, the other
// waits 3 s and hides it. A pour passes true to go on to DropCompleted(); the filling passes
// false, because the action on bottleLiquid goes on from there.
void MommyCheckupScene::dropsFall(bool thenCompleted) {
    drop->setOpacity(255);
    drop->runAction(repeat(kDropCount, sequence(call([this] { playSound("sounds/dropsound.mp3"); }),
                                                moveBy(kDropFallSeconds, kDropFall), moveBy(0, kDropBack))));
    if (thenCompleted)
        drop->runAction(sequence(delay(kDropsSeconds), fadeOut(0), call([this] { DropCompleted(); })));
    else
        drop->runAction(sequence(delay(kDropsSeconds), fadeOut(0)));
}

void MommyCheckupScene::DropCompleted() {
    syrupSelectable = true;
    ++dropsGiven;
    // True at the third pour. A bottle pours once and only 3, 5 and 6 pour, so all the prescribed
    // ones are in by then; the bottles are locked and the spoon takes over.
    if (dropsGiven > 2) {
        dropsGiven = 0;
        syrupSelectable = false;
        jarReady = true;
        spoonReady = true;
        cabinetSpoon->runAction(spoonPulse());
    }
    putBottleBack(selectedSyrup, selectedSyrupNumber);
    selectedSyrup = nullptr;  // back in its slot: the next pour starts from a touch on a bottle
    for (Sprite* icon : prescriptionIcons)
        if (icon->tag() == selectedSyrupNumber) icon->setOpacity(kTickedOff);
}

bool MommyCheckupScene::spoonOverJar() const {
    return spoonReady && jarReady && jar->boundingBox().contains(cabinetSpoon->position());
}

bool MommyCheckupScene::spoonOverBottle() const {
    return spoonReady && bottleReady && medicineBottle->boundingBox().contains(cabinetSpoon->position());
}

void MommyCheckupScene::MoveSpooninJar() {
    if (!spoonOverJar()) return;
    jarReady = false;
    spoonReady = false;
    cabinetSpoon->setPosition(at(kSpoonStir));
    // Each stroke swings 90 to the left and back, so the spoon ends where it began.
    cabinetSpoon->runAction(repeat(kStirStrokes, sequence(moveBy(kStirStrokeSeconds, kStirLeft),
                                                          moveBy(kStirStrokeSeconds, kStirRight))));
    jarLiquid->runAction(fadeOut(kStirSeconds));
    mixedLiquid->runAction(fadeIn(kStirSeconds));
    // Times the step: 3 s later, with strokes and fades over, SpoonMoveCompleted() shows the
    // spoonful and frees the spoon for its second trip.
    spoonMedicine->runAction(sequence(delay(kStirSeconds), call([this] { SpoonMoveCompleted(); })));
}

void MommyCheckupScene::SpoonMoveCompleted() {
    spoonMedicine->setOpacity(255);
    cabinetSpoon->setPosition(at(kSpoonHome));
    spoonReady = true;
    bottleReady = true;
    cabinetSpoon->runAction(spoonPulse());
}

void MommyCheckupScene::MoveSpooninBottle() {
    if (!spoonOverBottle()) return;
    bottleReady = false;
    spoonReady = false;
    cabinetSpoon->setPosition(at(kSpoonOverBottle));
    drop->setPosition(kDropOverBottle);
    dropsFall(false);
    // Spoonful, level and drops all take 3 s; the level's action carries the call that goes on.
    spoonMedicine->runAction(fadeOut(kFillSeconds));
    bottleLiquid->runAction(
        sequence(scaleTo(kFillSeconds, 1, 1), call([this] { MoveSpooninBottleCompleted(); })));
}

void MommyCheckupScene::MoveSpooninBottleCompleted() {
    // The spoon for drinking shows 2 + 0.2 = 2.2 s later, when the cabinet, which is drawn above
    // it, has shut.
    cabinet->runAction(sequence(delay(kCabinetCloseDelay), scaleTo(kCabinetCloseSeconds, 0),
                                call([this] { ShowSpoonForDrinking(); })));
    drinkingSpoon->runAction(spoonPulse());
}

void MommyCheckupScene::ShowSpoonForDrinking() {
    drinkReady = true;
    drinkingSpoon->setPosition(at(kDrinkHome));
    drinkingSpoon->setVisible(true);
}

bool MommyCheckupScene::spoonAtMouth() const {
    // Here the moving picture's box must cover a fixed point, the reverse of the cabinet's tests,
    // where the moving picture's position must lie in a fixed box.
    return drinkReady && drinkingSpoon->boundingBox().contains(mouthMarker->position());
}

void MommyCheckupScene::DrinkSyrup() {
    if (!spoonAtMouth()) return;
    drinkReady = false;
    drinkingSpoon->setPosition(at(kDrinkAtMouth));
    // The call after this fade is what ends the syrup; the panel has been locked since the cabinet
    // opened.
    if (Node* spoonful = drinkingSpoon->getChildByTag(kSpoonfulTag))
        spoonful->runAction(sequence(fadeOut(kDrinkSeconds), call([this] { DrinkSyrupCompleted(); })));
    playSound("sounds/drink.wav");
}

void MommyCheckupScene::DrinkSyrupCompleted() {
    drinkingSpoon->setPosition(at(kDrinkHome));
    drinkingSpoon->setVisible(false);
    // The button is not shown again and cabinetOpenCount is above 0, so the syrup is given once.
    markDone(Syrup);
    toolFinishedGrowth();
    toolsEnabled = true;
}
