#pragma once
// Run-wide values: they live as long as the process and start from these values each time it starts.
// Nothing here is stored. (The selection's own names for some of them live in SelectionScene.)
#include <array>

#include "app/Levels.h"
#include "app/StoredKeys.h"
#include "engine/core/Ref.h"
#include "engine/scene/Layer.h"

// The values of one run, in one place: a new run (and each test that plays one) starts them afresh
// with reset().
struct RunState {
    // Photo flags: whether level n's photo was taken in this run (at n - 1). The photo wall shows only
    // these.
    std::array<bool, kLevelCount> levelPhotoTaken{};
    // Snowman level: the picture number each tool shows next, and what is worn.
    int tag1 = 1, tag2 = 1, tag3 = 1;
    int item1 = 0, item2 = 0, item3 = 0;
    // Girl eating level.
    int foodtag = 1, thinkcount1 = 1;
    // Baby toys level.
    int thinkcount = 1;
    int toycount1 = 0;
    // Consent screen: the account tag of its privacy button, and the scene it shows next. The consent
    // layer takes the counted reference over while it is built, so the next scene lives exactly as long
    // as the consent screen that will show it.
    int currentAccountTag = 0;
    engine::Ref<engine::Scene> sceneName;
    // Level selection: the level chosen last, and whether the next arrival asks for an interstitial.
    int selectedLevel = 1;
    bool showAdNext = false;

    void reset() { *this = RunState{}; }
};

inline RunState runState;

// The game's own names for them.
inline auto& levelPhotoTaken = runState.levelPhotoTaken;
inline int &tag1 = runState.tag1, &tag2 = runState.tag2, &tag3 = runState.tag3;
inline int &item1 = runState.item1, &item2 = runState.item2, &item3 = runState.item3;
inline int &foodtag = runState.foodtag, &thinkcount1 = runState.thinkcount1;
inline int &thinkcount = runState.thinkcount, &toycount1 = runState.toycount1;
inline int& currentAccountTag = runState.currentAccountTag;
inline engine::Ref<engine::Scene>& sceneName = runState.sceneName;

// The photo flag of level 1 to kLevelCount; null for any other number.
inline bool* photoFlag(int level) {
    return level >= 1 && level <= kLevelCount ? &levelPhotoTaken[static_cast<std::size_t>(level - 1)] : nullptr;
}

