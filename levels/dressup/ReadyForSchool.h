#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class ReadyForSchool : public StandInScene {
    PEBBLE_SCENE(ReadyForSchool)
};
