#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class WeddingScene : public StandInScene {
    PEBBLE_SCENE(WeddingScene)
};
