#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class ReadyForOfficeScene : public StandInScene {
    PEBBLE_SCENE(ReadyForOfficeScene)
};
