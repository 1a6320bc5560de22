#pragma once
// The photo wall: this run's level photos on a wall, the one just taken under a star burst, a frame
// zooming over the wall once every level has one; back to the level selection after 3 s.
#include "app/GameLayer.h"

class LastScene : public GameLayer {
    PEBBLE_SCENE(LastScene)
public:
    bool init() override;
    // Starts reading what this wall will show (off the main thread, when the engine has a worker): its
    // own pictures, and this run's photos made ready at the size they are shown at.
    static void readAhead();
    static void readPicturesAhead();
    static void readPhotosAhead();

private:
    // Level N's photo as the wall shows it: a scale of the picture, in the target's pixels.
    static engine::ShownScale photoScale(int level);
    // Where the star burst marks level N's photo: beside it, toward the middle of the wall.
    engine::Vec2 besidePhoto(int level) const;
    // Builds level N's photo from its file; null (with a log line) when the file cannot be read.
    engine::Sprite* addPhoto(int level);
    static void changeScene();

    engine::Sprite* wallOverlay = nullptr;
    engine::Sprite* wallFrame = nullptr;
    engine::Emitter* starBurst = nullptr;
};
