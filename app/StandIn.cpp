/*
 * Builds a plain coloured screen and keeps its home button in home_, which each touch is tested
 * against before switching to SelectionScene.
 */
#include "app/StandIn.h"

bool StandInScene::init() {
    if (!GameLayer::init()) return false;
    auto* bg = engine::Sprite::createRect(winSize);
    bg->setColor({40, 60, 90});
    bg->setPosition(at(0.5f, 0.5f));
    addChild(bg, 0);
    home_ = addHomeButton();
    setKeypadEnabled(true);
    setTouchEnabled(true);
    return true;
}

void StandInScene::onTouchesBegan(const engine::TouchSet& touches) {
    engine::Vec2 p;
    if (touchPoint(touches, p) && hit(home_, p)) changeSceneTo("SelectionScene");
}
