#pragma once
// A small scene of the engine alone (pictures, an atlas animation, a menu button, particles, sounds,
// actions, the back key), reachable with --start-scene DemoScene. It shows the runner works without the
// game's screens and gives the replay tests a scene whose trace is known.
#include "engine/input/Menu.h"
#include "engine/particles/Emitter.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace harness {

class DemoScene : public engine::Layer {
public:
    static constexpr const char* kName = "DemoScene";
    static engine::Scene* scene(engine::Engine& eng);

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    void onBackKey() override;
    const char* className() const override { return kName; }

private:
    void sayHello();
    engine::Sprite* ball_ = nullptr;
    engine::Emitter* sparks_ = nullptr;
    bool holdingBall_ = false;
    int hellos_ = 0;
};

}  // namespace harness
