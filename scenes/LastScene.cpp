#include "scenes/LastScene.h"

#include <string>

#include "engine/actions/Easing.h"
#include "scenes/SelectionScene.h"

using namespace engine;

namespace {

struct PhotoPlace {
    Frac at;
    int z;
    float scaleX, scaleY;
    float rotation;  // degrees, clockwise
};

// Three rows: levels 1 to 3 at the top, 4 to 7 in the middle, 8 to 10 at the bottom.
constexpr PhotoPlace kPhotoPlaces[SelectionScene::kLevels] = {
    {{0.167447f, 0.846875f}, 0, 0.29f, 0.29f, 10},
    {{0.518735f, 0.844792f}, 0, 0.29f, 0.29f, -10},
    {{0.839726f, 0.853125f}, 0, 0.29f, 0.29f, 10},
    {{0.139344f, 0.548958f}, 0, 0.29f, 0.29f, -4},
    {{0.373239f, 0.549583f}, 1, 0.22f, 0.29f, 5},
    {{0.5968f, 0.551041f}, 2, 0.25f, 0.29f, 5},
    {{0.884075f, 0.565624f}, 3, 0.29f, 0.29f, 5},
    {{0.190866f, 0.266667f}, 0, 0.29f, 0.29f, -10},
    {{0.514051f, 0.234375f}, 0, 0.29f, 0.29f, 10},
    {{0.824746f, 0.25625f}, 0, 0.29f, 0.29f, -10},
};

bool allPhotosTaken() {
    for (int n = 1; n <= SelectionScene::kLevels; ++n)
        if (!*photoFlag(n)) return false;
    return true;
}

}  // namespace

bool LastScene::init() {
    // GameLayer::init reads winSize before anything is placed, so the burst starts at the window
    // centre even when the level just played has no photo.
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);
    starBurst = showParticle12345(2.5f, 0.5f, 100, false);
    playSound("sounds/camera_click.wav");

    for (int n = SelectionScene::kLevels; n >= 1; --n) {
        if (!*photoFlag(n)) continue;
        Sprite* photo = addPhoto(n);
        if (photo && SelectionScene::selectedscene == n) {
            starBurst->setPosition(photo->position());
            starBurst->resetSystem();
        }
    }

    wallOverlay = addSprite("others/lastbg.png", at(0.5f, 0.5f), 10);
    wallOverlay->setOpacity(255);
    wallFrame = addSprite("others/frame.png", at(0.5f, 0.5f), 100);
    wallFrame->setScale(2.0f);
    wallFrame->setVisible(false);
    if (allPhotosTaken()) {
        wallFrame->setVisible(true);
        wallFrame->runAction(eased(ease::backInOut, scaleTo(0.5, 1.0f)));
    }

    SnowParticle();
    runAction(sequence(delay(3.0), call(&LastScene::changeScene)));
    setTouchEnabled(true);
    return true;
}

Sprite* LastScene::addPhoto(int level) {
    const std::string path = photoPath("level" + std::to_string(level) + ".png");
    auto& textures = current().textures;
    // A flag without a readable file (deleted, or its save failed) leaves the place empty.
    if (textures.get(path)->isPlaceholder()) {
        textures.evict(path);
        log("Photo of level %d cannot be read (%s); leaving its place empty", level, path.c_str());
        return nullptr;
    }
    const PhotoPlace& place = kPhotoPlaces[level - 1];
    Sprite* photo = addSprite(path, at(place.at), place.z);
    photo->setScale(0.29f);
    if (place.scaleX != 0.29f) photo->setScaleX(place.scaleX);
    photo->setRotation(place.rotation);
    // The sprite keeps its texture; the next wall reads the file afresh and shows the newest photo.
    textures.evict(path);
    photos[level - 1] = photo;
    return photo;
}

void LastScene::changeScene() { changeSceneTo("SelectionScene"); }
