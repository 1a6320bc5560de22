#include "levels/household/BabyLayer.h"

using namespace engine;

namespace {

// The display area of the scanner screen in its shown position: its lower left corner from the
// screen's centre.
constexpr Vec2 kDisplayOffset{-140.0f, -70.0f};
constexpr Size kDisplaySize{280.0f, 180.0f};

}  // namespace

bool BabyLayer::init() {
    if (!GameLayer::init()) return false;
    const Vec2 corner = at(kScreenShown) + kDisplayOffset;
    screen_ = ClipNode::create(engine(), {corner.x, corner.y, kDisplaySize.w, kDisplaySize.h});
    addChild(screen_, 0);
    baby_ = addSprite("baby-pic.png", at(0.601874f, 0.601459f), 0, screen_);
    baby_->setScale(2.0f, 1.5f);
    return true;
}

void BabyLayer::slideBaby(Vec2 delta) { baby_->setPosition(baby_->position() + delta); }

Vec2 BabyLayer::babyPosition() const { return baby_->position(); }
