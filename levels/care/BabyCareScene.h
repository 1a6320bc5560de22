#pragma once
// Level 2, first scene: feeding the baby. The thought cloud shows the wish (apple, banana, strawberry,
// cherry, feeding bottle, juice, always in this order); the child drags that food to the mouth.
#include "app/DragTools.h"
#include "app/GameLayer.h"

class BabyCareScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(BabyCareScene, 2)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    // Run 2 s after a food is taken: praise, sparkle, the next wish.
    void appleanimvisible();
    void bananaanimvisible();
    void stra1animvisible();
    void chery1animvisible();
    void juicebox1away();
    void juicebox2away();
    void changeScene();

private:
    using Step = void (BabyCareScene::*)();

    void buildLayout();
    void addFoods();
    void showParticle();
    void eatingsound();
    void juicesound();
    void createEffect();

    engine::Sprite* addThought(const char* path, engine::Vec2 pos);
    engine::Sprite* addEatingSprite(const char* atlas, const char* firstFrame, engine::Vec2 pos);
    void happy(bool on);
    void eat(engine::Sprite* fruit, engine::Sprite* thought, engine::Sprite* eating, const char* frameFormat,
             int frameCount, Step then);
    void drink(engine::Sprite* drinkSprite, Step then);
    void praiseAndSparkle();
    void flyOff(engine::Node* food);
    void slideIn(engine::Node* thought);
    void barStep();
    void chewing();
    // The food is about to follow the finger: drawn above the thought cloud from now on.
    void follow(engine::Sprite* food);

    engine::Sprite *background = nullptr, *table = nullptr;
    engine::Sprite *babyBody = nullptr, *dress = nullptr, *eyesClosed = nullptr, *happyFace = nullptr,
                   *normalFace = nullptr;
    engine::Sprite* mouthMarker = nullptr;
    engine::Sprite *appleFood = nullptr, *bananaFood = nullptr, *strawberryFood = nullptr, *cherryFood = nullptr,
                   *feedingBottle = nullptr, *juiceBox = nullptr;
    engine::Sprite *appleEating = nullptr, *bananaEating = nullptr, *strawberryEating = nullptr,
                   *cherryEating = nullptr;
    engine::Sprite* thoughtCloud = nullptr;
    engine::Sprite *appleThought = nullptr, *bananaThought = nullptr, *strawberryThought = nullptr,
                   *cherryThought = nullptr, *bottleThought = nullptr, *juiceThought = nullptr;
    engine::Sprite* handGuide = nullptr;
    ProgressBar progress;
    engine::Emitter* sparkle = nullptr;
    bool smallFruitHeld = false;
    // Each food, at home on the table, goes to the mouth.
    DragTools foods;
};
