#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class BabySpaScene : public StandInScene {
    PEBBLE_SCENE(BabySpaScene)
};
