#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class SnowmanScene : public StandInScene {
    PEBBLE_SCENE(SnowmanScene)
};
