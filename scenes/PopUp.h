#pragma once
// Stand-in until the screen is built.
#include "app/StandIn.h"

class PopUp : public StandInScene {
    PEBBLE_SCENE(PopUp)
};
