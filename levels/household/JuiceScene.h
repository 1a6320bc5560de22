#pragma once
// Level 6, second scene: three juices. Each fruit in turn (apple, strawberry, banana) goes onto the
// juicer, the pusher presses it, juice runs into the glass. The third juice ends the level.
#include "app/DragTools.h"
#include "app/GameLayer.h"

class JuiceScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(JuiceScene, 6)

public:
    static constexpr int kLastStage = 3;

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    // 1.5 s after a press: juice runs from the spout.
    void startAnimation();
    // 5 s after a press: the stream stops; the next fruit is unlocked or the level ends.
    void stopAnimation();
    // Frames `format` with k = 1..count, `delay` seconds each.
    static engine::ActionPtr Animation2(const char* format, int count, double delay);
    // The same from k = stage + 1: the glass shows only the levels it has not shown yet.
    engine::ActionPtr Animation(const char* format, int count, double delay) const;
    void takeScreenShot();

private:
    void buildLayout();
    void addTools();
    void dropFruit(engine::Sprite* fruit, engine::Vec2 rest);
    void press();

    engine::Sprite* background = nullptr;
    engine::Sprite* girl = nullptr;
    engine::Sprite* hair = nullptr;
    engine::Sprite* eyesClosed = nullptr;
    engine::Sprite* happyFace = nullptr;
    engine::Sprite* table = nullptr;
    engine::Sprite* pusher = nullptr;
    engine::Sprite* juicer = nullptr;
    engine::Sprite* plate = nullptr;
    engine::Sprite* apple = nullptr;
    engine::Sprite* banana = nullptr;
    engine::Sprite* strawberry = nullptr;
    engine::Sprite* glass = nullptr;
    engine::Sprite* dropMarker = nullptr;
    engine::Sprite* juiceStream = nullptr;
    engine::Sprite* lastJuiceStream = nullptr;
    engine::Sprite* glassJuice = nullptr;
    ProgressBar progress;
    engine::Sprite* hand = nullptr;

    DragTools tools;
    bool appleReady = true;
    bool strawberryReady = false;
    bool bananaReady = false;
    bool pusherReady = false;
    int stage = 0;
};
