#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class MommyCheckupScene : public StandInScene {
    PEBBLE_SCENE(MommyCheckupScene)
};
