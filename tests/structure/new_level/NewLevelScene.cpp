#include "levels/care/NewLevelScene.h"

bool NewLevelScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    addSprite("selection/bg.png", at(0.5f, 0.5f), 0);
    homeButton = addHomeButton();
    nextButton = addNextButton(101);
    nextButton->setVisible(true);
    setTouchEnabled(true);
    return true;
}

void NewLevelScene::onTouchesBegan(const engine::TouchSet& touches) {
    engine::Vec2 p;
    if (!touchPoint(touches, p)) return;
    if (hit(homeButton, p)) {
        changeSceneTo("SelectionScene");
    } else if (hit(nextButton, p)) {
        raiseProgress();
        takeLevelPhoto({nextButton});
        changeSceneTo("PopUp");
    }
}
