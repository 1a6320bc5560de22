// The frame loop every front end runs: which frames it draws, what the background and a lost graphics
// context do, and how the page's animation frames are turned into fixed game frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Design.h"
#include "engine/actions/Action.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "shell/FrameLoop.h"

namespace {

using shell::FrameLoop;
using Drawing = shell::FrameLoop::Drawing;

// Writes the touch phases it gets.
class TouchJournal : public engine::Layer {
public:
    void onTouchesBegan(const engine::TouchSet&) override { phases.push_back("began"); }
    void onTouchesEnded(const engine::TouchSet&) override { phases.push_back("ended"); }
    void onTouchesCancelled(const engine::TouchSet&) override { phases.push_back("cancelled"); }
    std::vector<std::string> phases;
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.open(engine::Host::Mode::Headless, 240, 320, "frame loop test", error)) << error;
        eng.renderer = host.renderer();
        // A view already made: a lost context goes through the launch's restore path, not a launch.
        eng.stage.createView({240, 320});
        auto* scene = engine::Scene::create(eng);
        layer = engine::Node::make<TouchJournal>(eng);
        layer->init();
        layer->setTouchEnabled(true);
        scene->addChild(layer);
        box = engine::Sprite::createRect(eng, {100, 100});
        layer->addChild(box);
        eng.stage.runWithScene(scene);
    }

    engine::Host host{kDesignSize};  // outlives the engine: the engine's textures let go of their GPU copies first
    engine::Engine eng{kDesignSize};
    TouchJournal* layer = nullptr;
    engine::Sprite* box = nullptr;  // something to see move
};

TEST_F(FrameLoopTest, DrawsTheFramesItsRulePicksAndOnlyMovesTheClockInTheBackground) {
    struct Case {
        Drawing drawing;
        bool first, still, afterChange, moving, inBackground;
    };
    const Case cases[] = {
        // The first frame, a still one, one after a touch, one with a node moving, one in the background.
        {Drawing::WhenChanged, true, false, true, true, false},
        {Drawing::EveryFrame, true, true, true, true, true},  // a platform surface gets a picture each time
        {Drawing::Never, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.drawing));
        FrameLoop loop(eng, host, c.drawing);
        EXPECT_EQ(loop.frame(), c.first);
        EXPECT_EQ(loop.frame(), c.still);
        loop.markChanged();
        EXPECT_EQ(loop.frame(), c.afterChange);
        box->runAction(engine::moveBy(1.0, {960, 0}));
        loop.frame();  // the action starts
        EXPECT_EQ(loop.frame(), c.moving);

        loop.pause();
        const double time = eng.time;
        const engine::Vec2 at = box->position();
        EXPECT_EQ(loop.frame(), c.inBackground);
        EXPECT_DOUBLE_EQ(eng.time, time + FrameLoop::kFrame);
        EXPECT_EQ(box->position(), at) << "an action ran in the background";
        loop.resume();
        loop.frame();
        EXPECT_NE(box->position(), at) << "the action did not go on after the background";
        box->stopAllActions();
        box->setPosition({0, 0});
    }
}

TEST_F(FrameLoopTest, GoingToTheBackgroundCancelsLiveTouches) {
    FrameLoop loop(eng, host, Drawing::Never);
    loop.touches(engine::TouchPhase::Began, {{3, {100, 100}}});
    loop.pause();
    EXPECT_TRUE(loop.paused());
    loop.pause();  // a second call changes nothing
    loop.touches(engine::TouchPhase::Ended, {{3, {100, 100}}});  // the end that comes late goes nowhere
    loop.resume();
    EXPECT_FALSE(loop.paused());
    EXPECT_EQ(layer->phases, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(FrameLoopTest, ALostContextDrawsNothingUntilANewOneIsMade) {
    FrameLoop loop(eng, host, Drawing::EveryFrame);
    engine::Scene* running = eng.stage.runningScene();
    loop.loseContext();
    EXPECT_FALSE(loop.frame());
    EXPECT_FALSE(loop.catchUp(0, true).drawn);
    std::string error;
    ASSERT_TRUE(loop.restoreContext(error)) << error;
    EXPECT_EQ(eng.renderer, host.renderer());
    EXPECT_TRUE(loop.frame());
    EXPECT_EQ(eng.stage.runningScene(), running) << "a new context started the game again";
}

TEST_F(FrameLoopTest, ThePagesAnimationFramesRunTheFixedFramesTheyOwe) {
    struct Case {
        const char* what;
        std::vector<double> ticksMs;  // the animation frames' times
        std::vector<int> frames;      // the game frames each one runs
    };
    const Case cases[] = {
        {"60 Hz display", {0, 16.7, 33.4, 50.1}, {0, 1, 1, 1}},
        {"120 Hz display: every other one", {0, 8.3, 16.7, 25, 33.4}, {0, 0, 1, 0, 1}},
        {"30 Hz display", {0, 33.4, 66.8}, {0, 2, 2}},
        {"a stall: at most four, and what is left is forgotten", {0, 1000, 1016.7}, {0, 4, 1}},
        {"a clock going back owes nothing", {0, 16.7, 10, 26.7}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameLoop loop(eng, host, Drawing::WhenChanged);
        for (size_t i = 0; i < c.ticksMs.size(); ++i) EXPECT_EQ(loop.catchUp(c.ticksMs[i], false).frames, c.frames[i]) << i;
    }
    // Time away is not owed: after forgetTime the next animation frame starts the count again.
    FrameLoop loop(eng, host, Drawing::WhenChanged);
    loop.catchUp(0, false);
    loop.forgetTime();
    EXPECT_EQ(loop.catchUp(5000, false).frames, 0);
    EXPECT_EQ(loop.catchUp(5016.7, false).frames, 1);
}

TEST_F(FrameLoopTest, ThePageDrawsOnceAnAnimationFrameAndOnlyWhenSomethingChanged) {
    FrameLoop loop(eng, host, Drawing::WhenChanged);
    EXPECT_FALSE(loop.catchUp(0, false).drawn) << "no frame ran, nothing asked for a picture";
    EXPECT_TRUE(loop.catchUp(0, true).drawn) << "the first picture is drawn when asked";
    auto done = loop.catchUp(50, false);
    EXPECT_EQ(done.frames, 3);
    EXPECT_TRUE(done.drawn) << "the first game frame is always drawn";
    EXPECT_FALSE(loop.catchUp(66.7, false).drawn) << "a still scene";
    loop.markChanged();
    EXPECT_TRUE(loop.catchUp(83.4, false).drawn) << "after a touch";
}

}  // namespace
