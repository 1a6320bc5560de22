#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class JuiceScene : public StandInScene {
    PEBBLE_SCENE(JuiceScene)
};
