#pragma once
// Run-wide values: they live as long as the process and start from these values each time it starts.
// Nothing here is stored. (The selection's own names for some of them live in SelectionScene.)
#include <array>

#include "app/Levels.h"
#include "app/StoredKeys.h"
#include "engine/core/Ref.h"
#include "engine/scene/Layer.h"

// Photo flags: whether level n's photo was taken in this run (at n - 1). The photo wall shows only
// these; the level selection keeps its names flaglevel1 ... flaglevel10 for them.
inline std::array<bool, kLevelCount> levelPhotoTaken{};
// The photo flag of level 1 to kLevelCount; null for any other number.
inline bool* photoFlag(int level) {
    return level >= 1 && level <= kLevelCount ? &levelPhotoTaken[static_cast<std::size_t>(level - 1)] : nullptr;
}

// Snowman level: the picture number each tool shows next, and what is worn.
inline int tag1 = 1, tag2 = 1, tag3 = 1;
inline int item1 = 0, item2 = 0, item3 = 0;
// Girl eating level.
inline int foodtag = 1, thinkcount1 = 1;
// Baby toys level.
inline int thinkcount = 1;
inline int toycount1 = 0;

// Consent screen: the account tag of its privacy button, and the scene it shows next. The consent
// layer takes the counted reference over while it is built, so the next scene lives exactly as long as
// the consent screen that will show it.
inline int currentAccountTag = 0;
inline engine::Ref<engine::Scene> sceneName;

