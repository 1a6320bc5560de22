/*
 * Gives the game's screens their shared parts: touch tests, sprites, looping actions, the progress
 * bar, tool tray and buttons, scene changes, stored progress and photos. init() has to run before
 * the helpers that place things or make a canvas, because it sets winSize. On a level it also
 * prepares for the end, which touchNext() reaches by taking the photos and then asking for the
 * popup. Scene changes given by name or by pointer meet in one check, so a scene that could not be
 * built leaves the running one in place.
 */
#include "app/GameLayer.h"

#include <string_view>

#include "app/JavaCalls.h"
#include "app/Levels.h"
#include "app/RunState.h"
#include "app/SceneLookup.h"
#include "app/SharedPictures.h"
#include "engine/render/Canvas.h"

using engine::Vec2;

namespace {

// The level furniture's progress bar.
constexpr Vec2 kBarBackPos{470.4707f, 1204.0f};
constexpr Vec2 kBarPos{304.11862f, 1209.3337f};
// Its buttons, top right.
constexpr Frac kHomeButtonAt{0.9f, 0.9f};
constexpr Frac kNextButtonAt{0.9f, 0.78f};
// The next button pulses between these scales; at the smaller one its 120-point height is 109 points,
// 44 CSS pixels on a phone 390 pixels wide.
constexpr float kNextPulseFrom = 1.0f, kNextPulseTo = 0.91f;

// The tool tray unfolds, then its icons pop one after another.
constexpr double kTrayOpenSeconds = 0.4;
constexpr float kTrayStartScaleX = 0.1f;
constexpr int kTrayIconZ = 13;
// Icon n starts to pop at 0.4 + 0.1 * n seconds and takes 0.2: icon 1 runs from 0.5 to 0.7 and
// icon 2 from 0.6 to 0.8, so neighbours overlap. The first starts after the tray has finished
// unfolding at 0.4.
constexpr double kIconPopStart = 0.4, kIconPopStep = 0.1, kIconPopHalf = 0.1;
constexpr float kIconPopScale = 1.2f;

// The rainbow shower: three emitters just above the top edge.
constexpr float kRainbowOffsets[3] = {-300.0f, 0.0f, 300.0f};
constexpr float kRainbowRise = 60.0f;

}  // namespace

// winSize is set before getReadyForTheEnd(), which sizes the canvas from it. A layer whose number
// has no level row skips both the advert and the preparation. The advert is also limited to the
// level's first scene, so a later scene of the same level does not ask again here.
bool GameLayer::init() {
    if (!engine::Layer::init()) return false;
    winSize = engine().stage.winSize();
    const LevelRow* row = levelRow(levelNumber());
    if (row && row->startInterstitial && className() == std::string_view(row->firstScene)) scheduleMidAd();
    if (row) getReadyForTheEnd();
    return true;
}

void GameLayer::onBackKey() { changeSceneTo("SelectionScene"); }

bool GameLayer::changeSceneTo(const std::string& className) {
    engine::Scene* next = makeScene(engine(), className);
    if (!next) {
        engine::log("No scene class named %s; staying on the running scene", className.c_str());
        return false;
    }
    return changeSceneTo(next);
}

bool GameLayer::changeSceneTo(engine::Scene* scene) {
    // A scene without children counts as one whose content failed to build; it is refused here,
    // before the stage is told to drop the running scene.
    if (!scene || scene->children().empty()) {
        engine::log("The next scene could not be built; staying on the running scene");
        return false;
    }
    engine().stage.replaceScene(scene);
    return true;
}

std::string GameLayer::photoPath(const engine::Files& files, const std::string& fileName) {
    return files.photoDir() + fileName;  // photoDir() ends with '/'
}

// Leaves out as it was when there is no touch, so callers must look at the result first.
bool GameLayer::touchPoint(const engine::TouchSet& touches, Vec2& out) {
    const engine::Touch* t = touches.any();
    if (!t) return false;
    out = t->location();
    return true;
}

// p must be in the space of the node's parent, since boundingBox() is compared with it directly.
// For a node deeper in the tree, hitChild() converts a world point first.
bool GameLayer::hit(const engine::Node* node, Vec2 p) {
    if (!node) return false;
    const engine::Rect box = node->boundingBox();
    return box.w > 0 && box.h > 0 && box.contains(p);
}

bool GameLayer::hitChild(const engine::Node* child, Vec2 world) {
    if (!child || !child->parent()) return false;
    return hit(child, child->parent()->convertToNodeSpace(world));
}

unsigned GameLayer::playSound(const std::string& path, bool loop) {
    return engine().audio.playEffect(path, loop);
}

void GameLayer::stopSound(unsigned id) { engine().audio.stopEffect(id); }

void GameLayer::stopAllSounds() { engine().audio.stopAllEffects(); }

engine::Sprite* GameLayer::addSprite(const std::string& path, Vec2 pos, int z, engine::Node* parent) {
    auto* sprite = engine::Sprite::create(engine(), path);
    sprite->setPosition(pos);
    (parent ? parent : this)->addChild(sprite, z);
    return sprite;
}

// The wait is an action on this layer, so it runs with the layer's other actions and holds up
// nothing else.
void GameLayer::after(double seconds, std::function<void()> fn) {
    runAction(engine::sequence(engine::delay(seconds), engine::call(std::move(fn))));
}

// Replaces only the first %d: "level%d.png" with 7 gives "level7.png". A pattern without one comes
// back unchanged, and null gives an empty path.
std::string GameLayer::numbered(const char* pattern, int n) {
    std::string path = pattern ? pattern : "";
    const auto at = path.find("%d");
    if (at != std::string::npos) path.replace(at, 2, std::to_string(n));
    return path;
}

// Each of the two scalings takes the given seconds, so a full pulse lasts twice that: 2 seconds
// when started by pulse().
engine::ActionPtr GameLayer::pulseLoop(double seconds, float a, float b) {
    return engine::forever(engine::sequence(engine::scaleTo(seconds, a), engine::scaleTo(seconds, b)));
}

engine::Action* GameLayer::pulse(engine::Node* node, float a, float b) { return node->runAction(pulseLoop(1.0, a, b)); }

// The move of 0 seconds jumps back to the start for the next glide. The first glide begins
// wherever the node stands, so place it at from beforehand.
engine::ActionPtr GameLayer::guideLoop(Vec2 from, Vec2 to) {
    return engine::forever(engine::sequence(engine::moveTo(1.0, to), engine::moveTo(0.0, from)));
}

// One round lasts 4.5 seconds: 4 of waiting, 0.1 to appear, 0.2 shown, 0.2 to vanish. The wait
// comes first, so a node that is to begin unseen must already be transparent.
engine::ActionPtr GameLayer::blinkLoop() {
    using namespace engine;
    return forever(sequence(delay(4), fadeIn(0.1), delay(0.2), fadeOut(0.2)));
}

engine::Emitter* GameLayer::showParticle12345(float scale, float life, int z, bool stopped) {
    auto* burst = engine::Emitter::create(engine(), "star.plist");
    burst->setPosition(at(0.5f, 0.5f));
    burst->setScale(scale);
    burst->setLife(life);
    addChild(burst, z);
    if (stopped) burst->stopSystem();
    return burst;
}

// In a window of 960 by 1280 the emitters stand at x 180, 480 and 780, all at y 1340.
void GameLayer::SnowParticle() {
    for (float dx : kRainbowOffsets) {
        auto* rainbow = engine::Emitter::create(engine(), "others/rainbow magicals.plist");
        rainbow->setPosition(0.5f * winSize.w + dx, winSize.h + kRainbowRise);
        rainbow->setScale(0.1f);
        rainbow->setLife(8.0f);
        rainbow->setDuration(200.0f);
        addChild(rainbow, 0);
    }
}

// Keeps the bar's height by passing its present y scale, and does nothing when there is no bar.
void GameLayer::ProgressBar::growTo(float scaleX) const {
    if (bar) bar->runAction(engine::scaleTo(1.0, scaleX, bar->scaleY()));
}

GameLayer::ProgressBar GameLayer::addProgressBar(float startScaleX, int z) {
    ProgressBar pb;
    pb.back = addSprite("others/barback.png", kBarBackPos, z);
    pb.bar = addSprite("others/bar.png", kBarPos, z);
    // Anchored at its left edge, the bar grows to the right only; kBarPos is therefore the middle
    // of that edge, not the bar's centre.
    pb.bar->setAnchorPoint({0.0f, 0.5f});
    pb.bar->setScaleX(startScaleX);
    return pb;
}

engine::Sprite* GameLayer::addToolTray(const TrayLayout& layout, int z,
                                       std::array<engine::Sprite*, kTrayIcons>& icons) {
    using namespace engine;
    auto* tray = addSprite("grid.png", layout.pos, z);
    tray->setAnchorPoint({0.0f, 0.5f});
    tray->setScaleX(kTrayStartScaleX);
    tray->runAction(scaleTo(kTrayOpenSeconds, 1.0f, 1.0f));
    for (std::size_t i = 0; i < kTrayIcons; ++i) {
        const int tool = static_cast<int>(i) + 1;
        // The icons are children of the tray: layout.icons are places in the tray's own space, and
        // the icons widen with it as it unfolds.
        auto* icon = addSprite(numbered(layout.iconPattern, tool), layout.icons[i], kTrayIconZ, tray);
        // Tags count from 1, while the icons array counts from 0: icons[0] has tag 1 and the
        // picture numbered 1.
        icon->setTag(tool);
        icon->runAction(sequence(delay(kIconPopStart + kIconPopStep * tool), scaleTo(kIconPopHalf, kIconPopScale),
                                 scaleTo(kIconPopHalf, 1.0f)));
        icons[i] = icon;
    }
    return tray;
}

engine::Sprite* GameLayer::addHomeButton() {
    homeButton = addSprite("others/home.png", at(kHomeButtonAt), 101);
    return homeButton;
}

engine::Sprite* GameLayer::addNextButton(int z) {
    nextButton = addSprite("others/next.png", at(kNextButtonAt), z);
    // The button pulses while still hidden. touchNext() ignores it until the level makes it
    // visible.
    nextButton->setVisible(false);
    pulse(nextButton, kNextPulseFrom, kNextPulseTo);
    return nextButton;
}

void GameLayer::touchHome(Vec2 p) {
    if (hit(homeButton, p)) changeSceneTo("SelectionScene");
}

void GameLayer::touchNext(Vec2 p, const char* sound) {
    if (!nextButton || !nextButton->isVisible() || !hit(nextButton, p)) return;
    playSound(sound);
    // The photos come before the scene change, because savePicture() draws whichever scene is
    // running.
    takePhotos();
    changeSceneTo("PopUp");
}

// A stored level below 1 becomes 1 and is written out at once. raise() compares with the stored
// value itself, so finishing level 1 raises nothing until this has run on new settings.
int Progress::read(engine::Settings& settings) {
    if (settings.getInt(kLevelKey) < 1) {
        settings.setInt(kLevelKey, 1);
        settings.flush();
    }
    return settings.getInt(kLevelKey);
}

void Progress::raise(engine::Settings& settings, int level) {
    // The last level opens nothing more.
    if (level < 1 || level >= kLevelCount || settings.getInt(kLevelKey) != level) return;
    settings.setInt(kLevelKey, level + 1);
    settings.flush();
}

void GameLayer::raiseProgress() const { Progress::raise(engine().settings, levelNumber()); }

void GameLayer::getReadyForTheEnd() const {
    // A level ends with its photo and the popup: the canvas the photo is drawn into is made over the
    // level's first frames (not in the tap that opened it) and the popup's pictures are read on the
    // engine's worker while the level plays, not in the touch on "next".
    auto& eng = engine();
    engine::Canvas::prepareSoon(eng, static_cast<int>(winSize.w), static_cast<int>(winSize.h), photosAtEnd());
    auto& textures = eng.textures;
    for (const char* path : shared_pictures::kPopUp) {
        textures.keepOverSwitches(path);
        textures.readAhead(path);
    }
}

// photoFlag() may give null for a level, in which case no flag is set but the picture is still
// saved.
void GameLayer::takeLevelPhoto(std::initializer_list<engine::Node*> hide) {
    const int level = levelNumber();
    if (bool* flag = photoFlag(level)) *flag = true;
    savePicture(numbered("level%d.png", level), hide);
}

void GameLayer::savePicture(const std::string& fileName, std::initializer_list<engine::Node*> hide) {
    // Hidden before the folder check, so the nodes vanish even in a run that keeps no photos.
    // Nothing here shows them again; null entries are allowed.
    for (engine::Node* node : hide)
        if (node) node->setVisible(false);

    auto& eng = engine();
    if (eng.files.photoDir().empty()) {
        engine::log("No folder for photos in this run; '%s' is not kept", fileName.c_str());
        return;
    }
    engine::Canvas canvas(eng, static_cast<int>(winSize.w), static_cast<int>(winSize.h));
    const std::string path = photoPath(eng.files, fileName);
    canvas.begin();
    if (engine::Scene* running = eng.stage.runningScene()) canvas.visit(*running);
    canvas.end();

    // The old photo is not deleted first: the canvas writes a temporary file beside it and renames it
    // over the old one, so a failed save keeps the earlier photo.
    if (engine::Files::exists(path))
        engine::log("File alreay exist deleting previous first");
    else
        engine::log("File doest not exist at path......creating it...");
    // Reached from both branches above, which differ only in what they log.
    canvas.savePNG(path);
}

void GameLayer::requestInterstitial(const char* placement) { java::showInterstitial(placement); }

// The 0.2 seconds count from init(), so the request is not made while the layer is still being
// built.
void GameLayer::scheduleMidAd() {
    after(0.2, [this] { ShowAd(); });
}
