#pragma once
// Stand-in until the screen is built.
#include "app/StandIn.h"

class LastScene : public StandInScene {
    PEBBLE_SCENE(LastScene)
};
