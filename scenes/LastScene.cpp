#include "scenes/LastScene.h"

#include <string>

#include "app/Levels.h"
#include "app/RunState.h"
#include "engine/actions/Easing.h"
#include "scenes/SelectionScene.h"

using namespace engine;

namespace {

bool allPhotosTaken() {
    for (int n = 1; n <= kLevelCount; ++n)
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

    // Under the photos: what an empty place of the wall shows.
    addSprite("others/bg.png", at(0.5f, 0.5f), -1);
    for (int n = kLevelCount; n >= 1; --n) {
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
    const std::string path = photoPath(numbered("level%d.png", level));
    auto& textures = current().textures;
    // A flag without a readable file (deleted, or its save failed) leaves the place empty.
    if (textures.get(path)->isPlaceholder()) {
        textures.evict(path);
        log("Photo of level %d cannot be read (%s); leaving its place empty", level, path.c_str());
        return nullptr;
    }
    const PhotoPlace& place = kLevelRows[level - 1].photo;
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
