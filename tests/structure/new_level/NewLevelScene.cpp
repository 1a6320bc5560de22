#include "levels/care/NewLevelScene.h"

bool NewLevelScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    addSprite("selection/bg.png", at(0.5f, 0.5f), 0);
    addHomeButton();
    addNextButton(101)->setVisible(true);
    // Done as soon as it shows: the next level opens.
    raiseProgress();
    setTouchEnabled(true);
    return true;
}

// Home back to the level selection; next takes the photo (the default takePhotos) and opens the popup.
void NewLevelScene::onTouchesBegan(const engine::TouchSet& touches) {
    engine::Vec2 p;
    if (!touchPoint(touches, p)) return;
    touchHome(p);
    touchNext(p);
}
