#pragma once
// Stand-in until the screen is built.
#include "app/StandIn.h"

class SelectionScene : public StandInScene {
    PEBBLE_SCENE(SelectionScene)
public:
    // Run-wide values (see RunState.h).
    static inline int selectedscene = 1;
    static inline bool flagShowAd = false;
    static inline bool flaglevel1 = false, flaglevel2 = false, flaglevel3 = false, flaglevel4 = false,
                       flaglevel5 = false, flaglevel6 = false, flaglevel7 = false, flaglevel8 = false,
                       flaglevel9 = false, flaglevel10 = false;
};
