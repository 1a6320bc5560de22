#pragma once
// Level 2, second scene: the baby's toys. The thought cloud shows the wanted toy (1 to 5 in order); the
// child drags it to the spot right of the baby, where it rocks and then slides away.
#include <vector>

#include "app/DragTools.h"
#include "app/GameLayer.h"

class BabyCareScene2 : public GameLayer {
    PEBBLE_LEVEL_SCENE(BabyCareScene2, 2)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    // A delivered toy has slid away: the next wish, or the end of the level.
    void toyoutscreen();

private:
    void buildLayout();
    void addToys();
    void showParticle();
    void deliver(engine::Sprite* toy);

    engine::Sprite *background = nullptr, *table = nullptr;
    engine::Sprite *babyBody = nullptr, *dress = nullptr, *happyFace = nullptr, *normalFace = nullptr,
                   *eyesClosed = nullptr;
    std::vector<engine::Sprite*> toys;  // the scene graph owns them
    engine::Sprite* dropZone = nullptr;
    engine::Sprite *thoughtCloud = nullptr, *thoughtPicture = nullptr;
    ProgressBar progress;
    engine::Sprite* handGuide = nullptr;
    engine::Emitter* sparkle = nullptr;
    // Each toy, at home on the table, goes to the drop zone.
    DragTools toyTools;
};
