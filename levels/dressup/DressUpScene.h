#pragma once
// The frame of the five dress-up levels: the tool tray that unfolds from the left edge, the character's
// faces and blink, the item sprites that a choice replaces, the bar, the sparkle, the pulsing "next"
// sprite and the touch order home -> next -> tools. A level scene derives from it, hands over its Rules
// and Category table, builds its layout from these pieces in its own order and adds what is its own.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

#include "app/GameLayer.h"
#include "levels/dressup/Wardrobe.h"

namespace dressup {

// The tool tray on the left edge and its five icons, one per category.
using TrayLayout = GameLayer::TrayLayout;
static_assert(GameLayer::kTrayIcons == kMaxCategories);

}  // namespace dressup

class DressUpScene : public GameLayer {
public:
    // Home button, the visible "next" sprite, then the tools in tray order.
    void onTouchesBegan(const engine::TouchSet& touches) override;

protected:
    // Without `slots` the counters and flags live in the scene and start at 0.
    DressUpScene(const dressup::Rules& rules, std::span<const dressup::Category> categories,
                 std::span<const dressup::Wardrobe::Slot> slots = {});

    // --- layout pieces ------------------------------------------------------------------------------
    // The tray (z 3) and its icons (see GameLayer::addToolTray).
    void buildTray(const dressup::TrayLayout& tray);
    engine::Sprite* addFace(dressup::Face face, const char* picture, engine::Vec2 pos, engine::Node* parent,
                            int z, bool visible);
    // The closed-eyes overlay with its blink loop.
    void addEyes(const char* picture, engine::Vec2 pos, engine::Node* parent);
    // The pictures on show when the scene opens, created in the given category order.
    void addStartItems(std::initializer_list<std::size_t> order);
    // The star burst that marks each choice (at the window centre until a choice places it): one short
    // burst each time, its stars kept off `face` (world points).
    void addSparkle(float scale, float life, int z, bool stopped, engine::Rect face);
    void placeSparkle(engine::Vec2 want);

    // --- the mechanism ----------------------------------------------------------------------------
    // The category choice of category k: sounds, face, new picture, sparkle, completion or bar growth.
    void choose(std::size_t k);
    // Bar fills, sounds, marker, "next" shown, progress step.
    void complete();
    void showFace(dressup::Face face);
    void fillBar();
    void growBarTo(float scaleX);

    // --- touch pieces -----------------------------------------------------------------------------
    // A scene switch is already pending: this scene is on its way out and takes no more touches.
    bool leaving() const;
    void touchTools(engine::Vec2 p);
    // What tool i (0-based, top to bottom) does; by default it chooses category i.
    virtual void useTool(std::size_t i) { choose(i); }
    // The level photo(s), taken when "next" is tapped: each dress-up level says which.
    void takePhotos() override = 0;

    const dressup::Rules& rules;
    std::span<const dressup::Category> categories;
    dressup::OwnState ownState;
    std::array<dressup::Wardrobe::Slot, dressup::kMaxCategories> slotStore{};
    dressup::Wardrobe wardrobe;

    engine::Sprite* background = nullptr;
    engine::Sprite* toolTray = nullptr;
    std::array<engine::Sprite*, dressup::kMaxCategories> toolIcons{};
    engine::Sprite* body = nullptr;
    engine::Sprite* normalFace = nullptr;
    engine::Sprite* happyFace = nullptr;
    engine::Sprite* sadFace = nullptr;
    engine::Sprite* eyesClosed = nullptr;
    std::array<engine::Sprite*, dressup::kMaxCategories> items{};
    ProgressBar progress;
    engine::Emitter* sparkle = nullptr;
    engine::Rect sparkleKeepsOff{};
};
