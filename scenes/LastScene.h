#pragma once
// The photo wall: this run's level photos on a wall, the one just taken under a star burst, a frame
// zooming over the wall once every level has one; back to the level selection after 3 s.
#include <vector>

#include "app/GameLayer.h"

class LastScene : public GameLayer {
    PEBBLE_SCENE(LastScene)
public:
    bool init() override;
    // Starts reading what this wall will show into eng's store (off the main thread, when the engine has
    // a worker): its own pictures, and this run's photos made ready at the size they are shown at.
    static void readAhead(engine::Engine& eng);
    static void readPicturesAhead(engine::Engine& eng);
    static void readPhotosAhead(engine::Engine& eng);

private:
    // Level N's photo as the wall shows it: a scale of the picture, in the pixels of eng's renderer.
    static engine::ShownScale photoScale(const engine::Engine& eng, int level);
    // Level N's photo place: the box of its turned photo.
    engine::Rect photoBox(int level) const;
    // Where the star burst marks level N's photo among the `shown` ones: beside it, its stars clear of
    // it (and of the others where a side allows).
    engine::Vec2 besidePhoto(int level, const std::vector<int>& shown) const;
    // Builds level N's photo from its file; null (with a log line) when the file cannot be read.
    engine::Sprite* addPhoto(int level);
    void changeScene();

    engine::Sprite* wallOverlay = nullptr;
    engine::Sprite* wallFrame = nullptr;
    engine::Emitter* starBurst = nullptr;
};
