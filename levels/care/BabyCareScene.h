#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class BabyCareScene : public StandInScene {
    PEBBLE_SCENE(BabyCareScene)
};
