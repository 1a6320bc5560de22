#pragma once
// Stand-in until the screen is built.
#include "app/StandIn.h"

class MainScene : public StandInScene {
    PEBBLE_SCENE(MainScene)
};
