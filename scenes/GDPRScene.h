#pragma once
// Stand-in until the screen is built.
#include "app/StandIn.h"

class GDPRScene : public StandInScene {
    PEBBLE_SCENE(GDPRScene)
public:
    static engine::Scene* scene(int accountTag, engine::Scene* nextScene) {
        (void)accountTag; (void)nextScene;
        return scene();
    }
};
