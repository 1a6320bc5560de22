/*
 * Builds a scene with a single layer and lets touches, a menu button and the back key drive it.
 * init() fills the layer and keeps pointers to the ball and the particles, which the handlers use
 * later. A touch that begins on the ball starts a drag, remembered in holdingBall_ until a touch
 * ends; one that begins elsewhere sends the ball there with an action. The button restarts the
 * particles and logs a running count.
 */
#include "harness/DemoScene.h"

#include "engine/actions/Action.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"

namespace harness {
namespace {

constexpr engine::Vec2 kBallStart{480, 400};
constexpr engine::Vec2 kButtonAt{480, 1100};
constexpr engine::Vec2 kAnimationAt{200, 800};
constexpr engine::Vec2 kSparksAt{760, 800};

}  // namespace

engine::Scene* DemoScene::scene(engine::Engine& eng) {
    auto* s = engine::Scene::create(eng);
    // When no layer can be made, the scene is still returned, without one.
    if (auto* layer = engine::Layer::create<DemoScene>(eng)) s->addChild(layer);
    return s;
}

bool DemoScene::init() {
    if (!Layer::init()) return false;
    auto& eng = engine();
    const engine::Size win = eng.stage.winSize();

    auto* bg = engine::Sprite::create(engine(), "demo/bg.png");
    bg->setPosition(win.w / 2, win.h / 2);
    addChild(bg, -1);

    ball_ = engine::Sprite::create(engine(), "demo/ball.png");
    ball_->setPosition(kBallStart);
    addChild(ball_, 2);

    // An atlas animation that runs for as long as the scene does.
    eng.atlases.addFramesFromFile("demo/atlas.plist");
    // The frame is asked for by name, so the atlas is loaded before this.
    auto* flipbook = engine::Sprite::createWithFrame(engine(), "f1.png");
    flipbook->setPosition(kAnimationAt);
    addChild(flipbook, 1);
    flipbook->runAction(engine::forever(engine::animateFrames({"f1.png", "f2.png", "f3.png"}, 0.25)));

    sparks_ = engine::Emitter::create(engine(), "demo/spark.plist");
    sparks_->setPosition(kSparksAt);
    addChild(sparks_, 3);

    // The callback reaches sparks_ through sayHello(), so the emitter is made before the button.
    auto* button = engine::MenuItem::create(engine(), "demo/button.png", "demo/button-down.png",
                                            [this](engine::MenuItem*) { sayHello(); });
    button->setPosition(kButtonAt);
    auto* menu = engine::Menu::create(engine(), {button});
    addChild(menu, 4);

    eng.audio.playMusic("demo/music.mp3", true);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void DemoScene::sayHello() {
    ++hellos_;
    engine().audio.playEffect("demo/hello.wav");
    sparks_->resetSystem();
    engine::log("demo: hello %d", hellos_);
}

void DemoScene::onTouchesBegan(const engine::TouchSet& touches) {
    const engine::Touch* t = touches.any();
    if (!t) return;
    if (ball_->boundingBox().contains(t->location())) {
        holdingBall_ = true;
        // A bounce still under way would go on moving the ball against the finger.
        ball_->stopAllActions();
        return;
    }
    // Elsewhere the ball bounces over to the touch.
    engine().audio.playEffect("demo/click.wav");
    // Ends an earlier bounce first, so that two moves never pull the ball to different places.
    ball_->stopAllActions();
    ball_->runAction(engine::eased(engine::ease::bounceOut, engine::moveTo(0.5, t->location())));
}

void DemoScene::onTouchesMoved(const engine::TouchSet& touches) {
    if (const engine::Touch* t = touches.any(); t && holdingBall_) ball_->setPosition(t->location());
}

void DemoScene::onTouchesEnded(const engine::TouchSet& touches) {
    const engine::Touch* t = touches.any();
    // A touch that began off the ball stops here, leaving the bounce it started to finish.
    if (!t || !holdingBall_) return;
    holdingBall_ = false;
    ball_->setPosition(t->location());
    engine::log("demo: ball dropped at %.0f %.0f", double(t->location().x), double(t->location().y));
}

void DemoScene::onBackKey() {
    // The demo has nowhere to go back to: the back key ends the run.
    engine::log("demo: back key, ending");
    engine().stage.end();
}

}  // namespace harness
