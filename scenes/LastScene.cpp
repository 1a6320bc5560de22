#include "scenes/LastScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/FirstScreensAhead.h"
#include "app/Levels.h"
#include "app/RunState.h"
#include "app/StarBurst.h"
#include "engine/actions/Easing.h"
#include "engine/render/Renderer.h"
#include "scenes/SelectionScene.h"

using namespace engine;

namespace {

constexpr float kPhotoScale = 0.29f;
// The wall's own pictures: what an empty place shows (a dashed place with its level's number), the
// overlay over the photos, the frame that zooms over a full wall.
constexpr const char* kWallBackground = "others/photo-places.png";
// The star burst beside the newest photo: its stars' life (short, so they stay beside the photo).
constexpr float kBurstLife = 0.2f;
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
    starBurst = showParticle12345(2.5f, kBurstLife, 100, false);
    playSound("sounds/camera_click.wav");

    // Under the photos: what an empty place of the wall shows.
    addSprite(kWallBackground, at(0.5f, 0.5f), -1);
    std::vector<int> shown;
    for (int n = kLevelCount; n >= 1; --n)
        if (*photoFlag(n) && addPhoto(n)) shown.push_back(n);
    if (std::find(shown.begin(), shown.end(), SelectionScene::selectedscene) != shown.end()) {
        starBurst->setPosition(besidePhoto(SelectionScene::selectedscene, shown));
        starBurst->resetSystem();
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

    // The selection comes next: its pictures are read on the worker while the wall shows. The levels it
    // opens are read once the wall's own pictures have gone (the selection asks for them), so the two
    // are never held at once.
    first_screens_ahead::readScene(engine(), "SelectionScene");

    SnowParticle();
    runAction(sequence(delay(3.0), call([this] { changeScene(); })));
    setTouchEnabled(true);
    return true;
}

Rect LastScene::photoBox(int level) const {
    const PhotoPlace& place = kLevelRows[level - 1].photo;
    const Vec2 centre = at(place.at);
    const float turn = place.rotation * 3.14159265f / 180;
    const float hw = winSize.w * place.scaleX / 2, hh = winSize.h * place.scaleY / 2;
    const float halfW = std::abs(std::cos(turn)) * hw + std::abs(std::sin(turn)) * hh;
    const float halfH = std::abs(std::sin(turn)) * hw + std::abs(std::cos(turn)) * hh;
    return {centre.x - halfW, centre.y - halfH, 2 * halfW, 2 * halfH};
}

Vec2 LastScene::besidePhoto(int level, const std::vector<int>& shown) const {
    // Beside the photo's turned box, its stars clear of it: on the side that faces the middle of the
    // wall, or on the other side when only there they stay off the other photos.
    const Rect photo = photoBox(level);
    const float reach = burstReach(*starBurst);
    const float middle = photo.center().x < winSize.w / 2 ? 1.0f : -1.0f;
    Vec2 first;
    for (float side : {middle, -middle}) {
        const Vec2 edge{side > 0 ? photo.maxX() : photo.minX(), photo.center().y};
        const Vec2 place = burstClearOf(edge, photo, reach, winSize);
        if (side == middle) first = place;
        if (std::none_of(shown.begin(), shown.end(),
                         [&](int n) { return n != level && burstTouches(place, reach, photoBox(n)); }))
            return place;
    }
    return first;
}

ShownScale LastScene::photoScale(const engine::Engine& eng, int level) {
    const PhotoPlace& place = kLevelRows[level - 1].photo;
    // Shrunk to the design size at least, so a window made larger later still shows them sharp.
    float pixelsPerPoint = 1.0f;
    if (const Renderer* r = eng.renderer; r && r->design().h > 0)
        pixelsPerPoint = std::max(1.0f, float(r->pixelHeight()) / r->design().h);
    return ShownScale{place.scaleX * pixelsPerPoint, kPhotoScale * pixelsPerPoint};
}

void LastScene::readAhead(engine::Engine& eng) {
    readPicturesAhead(eng);
    readPhotosAhead(eng);
}

void LastScene::readPicturesAhead(engine::Engine& eng) {
    for (const char* path : {kWallBackground, kWallOverlay, kWallFrame}) eng.textures.readAhead(path);
    // The frame over a full wall zooms in from twice its size, past the screen's edges.
    if (Renderer* r = eng.renderer; r && allPhotosTaken()) r->prepareOverhangCopies();
}

void LastScene::readPhotosAhead(engine::Engine& eng) {
    for (int n = 1; n <= kLevelCount; ++n)
        if (*photoFlag(n)) eng.textures.readAhead(photoPath(eng.files, numbered("level%d.png", n)), photoScale(eng, n));
}

Sprite* LastScene::addPhoto(int level) {
    const std::string path = photoPath(engine().files, numbered("level%d.png", level));
    const ShownScale shown = photoScale(engine(), level);
    auto& textures = engine().textures;
    // A flag without a readable file (deleted, or its save failed) leaves the place empty.
    if (textures.get(path, shown)->isPlaceholder()) {
        textures.evict(path);
        log("Photo of level %d cannot be read (%s); leaving its place empty", level, path.c_str());
        return nullptr;
    }
    const PhotoPlace& place = kLevelRows[level - 1].photo;
    // The sprite has the picture's size; its texture holds the photo at the size it is shown.
    Sprite* photo = Sprite::create(engine(), path, shown);
    photo->setPosition(at(place.at));
    addChild(photo, place.z);
    photo->setScale(kPhotoScale);
    if (place.scaleX != kPhotoScale) photo->setScaleX(place.scaleX);
    photo->setRotation(place.rotation);
    return photo;
}

void LastScene::changeScene() { changeSceneTo("SelectionScene"); }
