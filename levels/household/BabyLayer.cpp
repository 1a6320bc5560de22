#include "levels/household/BabyLayer.h"

using namespace engine;

namespace {

// The display area of the scanner screen in its shown position (centre x 0.319915 w, y 0.767709 h).
constexpr float kScreenX = 0.319915f, kScreenY = 0.767709f;
constexpr Vec2 kDisplayOffset{-140.0f, -70.0f};
constexpr Size kDisplaySize{280.0f, 180.0f};

}  // namespace

bool BabyLayer::init() {
    if (!GameLayer::init()) return false;
    const Vec2 corner = at(kScreenX, kScreenY) + kDisplayOffset;
    screen_ = ClipNode::create({corner.x, corner.y, kDisplaySize.w, kDisplaySize.h});
    addChild(screen_, 0);
    baby_ = addSprite("baby-pic.png", at(0.601874f, 0.601459f), 0, screen_);
    baby_->setScale(2.0f, 1.5f);
    return true;
}

void BabyLayer::slideBaby(Vec2 delta) { baby_->setPosition(baby_->position() + delta); }

Vec2 BabyLayer::babyPosition() const { return baby_->position(); }
