/*
 * Runs a dress-up level from touch to completion. A touch on a tool icon becomes a category
 * choice; the wardrobe decides the picture, praise, face and whether the level is done, and this
 * code shows that decision with sprites, sounds, sparkle and bar. Levels build only the pieces
 * they need, so the face, sparkle, bar and next-button pointers are tested before use.
 */
#include "levels/dressup/DressUpScene.h"

#include <algorithm>

#include "app/StarBurst.h"
#include "engine/core/Log.h"

using namespace engine;
using dressup::Face;

namespace {

constexpr const char* kSparkleSound = "sounds/sparkle.wav";
constexpr const char* kThankYou = "sounds/Thankyou Child.wav";

// Debug line written when tool i is touched.
constexpr const char* kToolLog[dressup::kMaxCategories] = {"0", "1", "2", "2", "2"};


// With no external slots the scene's own state is used. Otherwise up to kMaxCategories are copied;
// extra ones are dropped and a shorter span leaves the rest default-constructed.
std::array<dressup::Wardrobe::Slot, dressup::kMaxCategories> pickSlots(
    dressup::OwnState& own, std::span<const dressup::Wardrobe::Slot> external) {
    if (external.empty()) return own.slots();
    std::array<dressup::Wardrobe::Slot, dressup::kMaxCategories> s{};
    std::copy_n(external.begin(), std::min(external.size(), s.size()), s.begin());
    return s;
}

}  // namespace

// Rules are held by reference and categories as a span, so both must outlive the scene. ownState
// and slotStore are declared before wardrobe and must stay so, since each initializer reads the
// one before.
DressUpScene::DressUpScene(const dressup::Rules& r, std::span<const dressup::Category> cats,
                           std::span<const dressup::Wardrobe::Slot> slots)
    : rules(r),
      categories(cats),
      slotStore(pickSlots(ownState, slots)),
      wardrobe(r, cats, slotStore) {}

// --- layout ---------------------------------------------------------------------------------------

void DressUpScene::buildTray(const dressup::TrayLayout& tray) { toolTray = addToolTray(tray, 3, toolIcons); }

// The sprite is also remembered by face, so showFace can switch to it later. pos is relative to
// parent.
Sprite* DressUpScene::addFace(Face face, const char* picture, Vec2 pos, Node* parent, int z, bool visible) {
    auto* sprite = addSprite(picture, pos, z, parent);
    sprite->setVisible(visible);
    switch (face) {
        case Face::Normal: normalFace = sprite; break;
        case Face::Happy: happyFace = sprite; break;
        case Face::Sad: sadFace = sprite; break;
    }
    return sprite;
}

void DressUpScene::addEyes(const char* picture, Vec2 pos, Node* parent) {
    eyesClosed = addSprite(picture, pos, 10, parent);
    eyesClosed->setOpacity(0);
    eyesClosed->runAction(blinkLoop());
}

// sparkleKeepsOff must be set before placeSparkle, which reads it to keep the burst clear of the
// face.
void DressUpScene::addSparkle(float scale, float life, int z, bool stopped, Rect face) {
    sparkle = showParticle12345(scale, life, z, stopped);
    sparkleKeepsOff = face;
    placeSparkle(sparkle->position());
}

void DressUpScene::placeSparkle(Vec2 want) {
    placeBurstClearOf(*sparkle, want, sparkleKeepsOff, winSize);
}

void DressUpScene::addStartItems(std::initializer_list<std::size_t> order) {
    for (std::size_t k : order) {
        if (k >= categories.size()) continue;
        const auto& cat = categories[k];
        if (!cat.pattern || cat.startPicture == dressup::kNoPicture) continue;
        items[k] = addSprite(numbered(cat.pattern, cat.startPicture), cat.startPos, cat.startZ);
    }
}


// --- the mechanism --------------------------------------------------------------------------------

void DressUpScene::choose(std::size_t k) {
    // An index out of range or a category without a pattern is ignored before any sound plays or
    // the wardrobe's state changes.
    if (k >= categories.size() || !categories[k].pattern) return;
    const auto& cat = categories[k];
    playSound(kSparkleSound);
    const dressup::Choice choice = wardrobe.choose(k);
    if (choice.praise) playSound(choice.praise);
    if (choice.faceChanged) showFace(choice.face);

    // The old sprite, possibly a start picture, leaves the scene before its pointer is
    // overwritten, so a category shows one item at a time.
    if (items[k]) items[k]->removeFromParent();
    items[k] = addSprite(numbered(cat.pattern, choice.picture), cat.pos, cat.z);

    if (sparkle) {
        if (rules.sparkleAt == dressup::SparkleAt::Item) placeSparkle(items[k]->position());
        sparkle->resetSystem();
    }

    // Completion fills the bar itself, so the ordinary growth step below is skipped.
    if (choice.completes) {
        complete();
        return;
    }
    if (progress.bar) {
        const float next = wardrobe.growth(progress.bar->scaleX());
        // A negative growth result means the bar stays as it is.
        if (next >= 0) growBarTo(next);
    }
}

void DressUpScene::complete() {
    fillBar();
    if (rules.completionSparkle) playSound(kSparkleSound);
    wardrobe.markComplete();
    if (nextButton) nextButton->setVisible(true);
    playSound(kThankYou);
    raiseProgress();
}

// At most one face shows; asking for a face the level never added hides the others.
void DressUpScene::showFace(Face face) {
    if (normalFace) normalFace->setVisible(face == Face::Normal);
    if (happyFace) happyFace->setVisible(face == Face::Happy);
    if (sadFace) sadFace->setVisible(face == Face::Sad);
}

void DressUpScene::fillBar() { growBarTo(1.0f); }

void DressUpScene::growBarTo(float scaleX) { progress.growTo(scaleX); }

// --- touches --------------------------------------------------------------------------------------

bool DressUpScene::leaving() const { return engine().stage.hasPendingScene(); }

void DressUpScene::touchTools(Vec2 p) {
    for (std::size_t i = 0; i < toolIcons.size(); ++i) {
        if (!hitChild(toolIcons[i], p)) continue;
        engine::logDebug("%s", kToolLog[i]);
        useTool(i);
    }
}

void DressUpScene::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (leaving() || !touchPoint(touches, p)) return;
    touchHome(p);
    touchNext(p);
    touchTools(p);
}
