#pragma once
// The smallest level there is: a backdrop, the home button and a next button that shows at once. The
// eleventh-level check adds it to a copy of the game as a new row of the level table.
#include "app/GameLayer.h"

class NewLevelScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(NewLevelScene, 11)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
};
