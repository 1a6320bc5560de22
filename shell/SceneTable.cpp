/*
 * Makes a screen from its class name by searching one constant table, and lists the names from
 * that same table. A new row therefore becomes both creatable and listed, in table order. The
 * factories run only on request, so listing the names builds no scene.
 */
#include "shell/SceneTable.h"

#include <functional>
#include <utility>

#include "levels/care/BabyCareScene.h"
#include "levels/care/BabyCareScene2.h"
#include "levels/care/BabySpaScene.h"
#include "levels/dressup/BabyBirthdayScene.h"
#include "levels/dressup/ReadyForOfficeScene.h"
#include "levels/dressup/ReadyForSchool.h"
#include "levels/dressup/SnowmanScene.h"
#include "levels/dressup/WeddingScene.h"
#include "levels/household/GirlEatingScene.h"
#include "levels/household/JuiceScene.h"
#include "levels/household/MommyCheckupScene.h"
#include "levels/household/RoomCleaningScene.h"
#include "scenes/GDPRScene.h"
#include "scenes/LastScene.h"
#include "scenes/MainScene.h"
#include "scenes/PopUp.h"
#include "scenes/SelectionScene.h"

namespace {

using Factory = engine::Scene* (*)(engine::Engine&);

// The consent screen always wraps a main menu with account tag 4, as at start-up.
engine::Scene* makeConsent(engine::Engine& eng) { return GDPRScene::scene(eng, 4, MainScene::scene(eng)); }

// Names must stay unique, as the search stops at the first match. A screen whose scene function
// needs more than the engine gets a wrapper of the Factory type, as makeConsent does.
const std::pair<const char*, Factory> kScenes[] = {
    {"GDPRScene", makeConsent},
    {"MainScene", &MainScene::scene},
    {"SelectionScene", &SelectionScene::scene},
    {"PopUp", &PopUp::scene},
    {"LastScene", &LastScene::scene},
    {"BabySpaScene", &BabySpaScene::scene},
    {"BabyCareScene", &BabyCareScene::scene},
    {"BabyCareScene2", &BabyCareScene2::scene},
    {"BabyBirthdayScene", &BabyBirthdayScene::scene},
    {"SnowmanScene", &SnowmanScene::scene},
    {"ReadyForSchool", &ReadyForSchool::scene},
    {"GirlEatingScene", &GirlEatingScene::scene},
    {"JuiceScene", &JuiceScene::scene},
    {"RoomCleaningScene", &RoomCleaningScene::scene},
    {"ReadyForOfficeScene", &ReadyForOfficeScene::scene},
    {"WeddingScene", &WeddingScene::scene},
    {"MommyCheckupScene", &MommyCheckupScene::scene},
};

}  // namespace

engine::Scene* makeScene(engine::Engine& eng, const std::string& className) {
    for (const auto& [name, make] : kScenes)
        if (className == name) return make(eng);
    // An unknown name, including an empty one or one in different case, gives null, so callers
    // taking names from outside must check.
    return nullptr;
}

const std::vector<std::string>& sceneClassNames() {
    // Built once, on the first call; later calls return the same vector, so the reference stays
    // good until the program's statics are destroyed.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& entry : kScenes) v.emplace_back(entry.first);
        return v;
    }();
    return names;
}
