#pragma once
// The scanner's screen content in the check-up level: the baby picture, drawn only inside the display
// area of the scanner screen. The check-up scene slides the picture through this layer, which owns it,
// so no reference to the picture outlives the scene.
#include "app/Frac.h"
#include "app/GameLayer.h"

class BabyLayer : public GameLayer {
public:
    static BabyLayer* create(engine::Engine& eng) { return engine::Layer::create<BabyLayer>(eng); }
    bool init() override;
    const char* className() const override { return "BabyLayer"; }

    // Where the scanner screen stands while it shows (its centre, as window fractions): right of the
    // tool panel, so the whole display is in sight. The display area is placed from it.
    static constexpr Frac kScreenShown{0.3698f, 0.767709f};

    // Moves the baby picture by `delta` (unbounded: it may slide out of the display area).
    void slideBaby(engine::Vec2 delta);
    engine::Vec2 babyPosition() const;

private:
    engine::ClipNode* screen_ = nullptr;
    engine::Sprite* baby_ = nullptr;
};
