/*
 * Runs the snowman level, with three plain buttons in place of the tool tray. init creates the
 * button sprites, and onTouchesBegan tests them itself and passes a hit through a show method to
 * choose. The counters and flags that choose changes are the run-wide integers in kRunWide, so
 * they may already hold values when init runs.
 */
#include "levels/dressup/SnowmanScene.h"

using namespace engine;
using dressup::Face;
using dressup::frac;

namespace {

constexpr const char* kButtonBack = "others/button.png";
constexpr Vec2 kButtonPos[3] = {frac(0.245511f, 0.194792f), frac(0.510929f, 0.194792f), frac(0.774785f, 0.194792f)};
constexpr Vec2 kIconPos[3] = {frac(0.240827f, 0.213542f), frac(0.510929f, 0.213542f), frac(0.774785f, 0.213542f)};
constexpr const char* kIcons[3] = {"4 snow man scene/grid/1.png", "4 snow man scene/grid/2.png",
                                   "4 snow man scene/grid/3.png"};

}  // namespace

SnowmanScene::SnowmanScene() : DressUpScene(kRules, kCategories, kRunWide) {}

bool SnowmanScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);

    background = addSprite("4 snow man scene/bg.png", at(0.5f, 0.5f), 0);
    background->setOpacity(255);
    // The index is both the place from the left and the category number: toolButtons[kMuffler] is
    // number 1, at x 490. Reordering kButtonPos or kIcons alone would make a button change the
    // wrong part.
    for (std::size_t i = 0; i < toolButtons.size(); ++i) toolButtons[i] = addSprite(kButtonBack, kButtonPos[i], 0);
    for (std::size_t i = 0; i < 3; ++i) addSprite(kIcons[i], kIconPos[i], 0);  // decoration, never tested
    body = addSprite(snowman::kBody.picture, snowman::kBody.pos, 0);
    addStartItems({kArm});
    // The parent is the scene, not body, because kFacePos is in world points, about (505, 939).
    addFace(Face::Happy, snowman::kHappyFace.picture, snowman::kHappyFace.pos, this, 0, true);
    addFace(Face::Sad, snowman::kSadFace.picture, snowman::kSadFace.pos, this, 0, false);
    addNextButton(16);
    addHomeButton();
    progress = addProgressBar(0.0f, 100);
    SnowParticle();
    addSparkle(2.0f, 0.3f, 10, false, snowman::kFaceArea);
    setTouchEnabled(true);
    return true;
}

void SnowmanScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (leaving() || !touchPoint(touches, p)) return;
    touchHome(p);
    if (hit(toolButtons[kCap], p)) showCap();
    if (hit(toolButtons[kMuffler], p)) showMuflar();
    if (hit(toolButtons[kArm], p)) showArm();
    touchNext(p);
}

void SnowmanScene::takeScreenShot() { takeLevelPhoto({nextButton}); }
