#pragma once
// The level-complete popup: a banner pops up, three stars fade in with a sparkle each, then a next
// button leads to the photo wall.
#include "app/GameLayer.h"

class PopUp : public GameLayer {
    PEBBLE_SCENE(PopUp)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    void onBackKey() override;

private:
    void next();
    void sound();
    void changeScene();

    engine::Sprite* background = nullptr;
    engine::Sprite* banner = nullptr;
    engine::Sprite* nextButton = nullptr;
    engine::Sprite* star1 = nullptr;
    engine::Sprite* star2 = nullptr;
    engine::Sprite* star3 = nullptr;
};
