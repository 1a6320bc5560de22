#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class RoomCleaningScene : public StandInScene {
    PEBBLE_SCENE(RoomCleaningScene)
};
