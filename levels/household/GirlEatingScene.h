#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class GirlEatingScene : public StandInScene {
    PEBBLE_SCENE(GirlEatingScene)
};
