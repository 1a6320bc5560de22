#pragma once
// A placeholder screen for a scene that is not built yet: its name, a home button and the back key
// lead back to the level selection.
#include "app/GameLayer.h"

class StandInScene : public GameLayer {
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;

private:
    engine::Sprite* home_ = nullptr;
};
