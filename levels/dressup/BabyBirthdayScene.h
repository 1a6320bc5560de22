#pragma once
// Stand-in until the level is built.
#include "app/StandIn.h"

class BabyBirthdayScene : public StandInScene {
    PEBBLE_SCENE(BabyBirthdayScene)
};
