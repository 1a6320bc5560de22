#include "scenes/LastScene.h"

#include <algorithm>
#include <string>

#include "app/Levels.h"
#include "app/RunState.h"
#include "engine/actions/Easing.h"
#include "engine/render/Renderer.h"
#include "scenes/SelectionScene.h"

using namespace engine;

namespace {

constexpr float kPhotoScale = 0.29f;
// The wall's own pictures: what an empty place shows (a dashed place with its level's number), the
// overlay over the photos, the frame that zooms over a full wall.
constexpr const char* kWallBackground = "others/photo-places.png";
// The star burst goes beside the newest photo, this far past its edge that faces the middle of the wall.
constexpr float kBurstGap = 24;
constexpr const char* kWallOverlay = "others/lastbg.png";
constexpr const char* kWallFrame = "others/frame.png";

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
    addSprite(kWallBackground, at(0.5f, 0.5f), -1);
    for (int n = kLevelCount; n >= 1; --n) {
        if (!*photoFlag(n)) continue;
        Sprite* photo = addPhoto(n);
        if (photo && SelectionScene::selectedscene == n) {
            starBurst->setPosition(besidePhoto(n));
            starBurst->resetSystem();
        }
    }

    wallOverlay = addSprite(kWallOverlay, at(0.5f, 0.5f), 10);
    wallOverlay->setOpacity(255);
    wallFrame = addSprite(kWallFrame, at(0.5f, 0.5f), 100);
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

Vec2 LastScene::besidePhoto(int level) const {
    const PhotoPlace& place = kLevelRows[level - 1].photo;
    const Vec2 centre = at(place.at);
    const float halfWidth = winSize.w * place.scaleX / 2;
    const float side = centre.x < winSize.w / 2 ? 1.0f : -1.0f;
    return {centre.x + side * (halfWidth + kBurstGap), centre.y};
}

ShownScale LastScene::photoScale(int level) {
    const PhotoPlace& place = kLevelRows[level - 1].photo;
    // Shrunk to the design size at least, so a window made larger later still shows them sharp.
    float pixelsPerPoint = 1.0f;
    if (const Renderer* r = current().renderer; r && r->design().h > 0)
        pixelsPerPoint = std::max(1.0f, float(r->pixelHeight()) / r->design().h);
    return ShownScale{place.scaleX * pixelsPerPoint, kPhotoScale * pixelsPerPoint};
}

void LastScene::readAhead() {
    readPicturesAhead();
    readPhotosAhead();
}

void LastScene::readPicturesAhead() {
    for (const char* path : {kWallBackground, kWallOverlay, kWallFrame}) current().textures.readAhead(path);
    // The frame over a full wall zooms in from twice its size, past the screen's edges.
    if (Renderer* r = current().renderer; r && allPhotosTaken()) r->prepareOverhangCopies();
}

void LastScene::readPhotosAhead() {
    for (int n = 1; n <= kLevelCount; ++n)
        if (*photoFlag(n)) current().textures.readAhead(photoPath(numbered("level%d.png", n)), photoScale(n));
}

Sprite* LastScene::addPhoto(int level) {
    const std::string path = photoPath(numbered("level%d.png", level));
    const ShownScale shown = photoScale(level);
    auto& textures = current().textures;
    // A flag without a readable file (deleted, or its save failed) leaves the place empty.
    if (textures.get(path, shown)->isPlaceholder()) {
        textures.evict(path);
        log("Photo of level %d cannot be read (%s); leaving its place empty", level, path.c_str());
        return nullptr;
    }
    const PhotoPlace& place = kLevelRows[level - 1].photo;
    // The sprite has the picture's size; its texture holds the photo at the size it is shown.
    Sprite* photo = Sprite::create(path, shown);
    photo->setPosition(at(place.at));
    addChild(photo, place.z);
    photo->setScale(kPhotoScale);
    if (place.scaleX != kPhotoScale) photo->setScaleX(place.scaleX);
    photo->setRotation(place.rotation);
    return photo;
}

void LastScene::changeScene() { changeSceneTo("SelectionScene"); }
