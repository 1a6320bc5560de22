/*
 * Drives a node's timers and actions with frames of exactly 1/60 s and checks what they did. A
 * test schedules lambdas that bump local counters, calls frames(n) to tick the stage n times, then
 * compares the counters or the node's position with what that much time allows. The fixture puts
 * the node on the running scene first, because a node off it stays still.
 */
#include "CoreFixture.h"
#include "engine/actions/Action.h"

namespace coretest {
namespace {

using namespace engine;

class ClockTest : public CoreTest {
protected:
    ClockTest() {
        scene = runScene();
        node = Node::create(eng);
        scene->addChild(node);
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(ClockTest, IntervalAndOnceTimersFireOnTime) {
    int every = 0, once = 0, perFrame = 0;
    node->schedule([&](float) { ++every; }, 0.5f, "every");
    node->scheduleOnce([&] { ++once; }, 0.25f, "once");
    node->schedule([&](float dt) { ++perFrame; EXPECT_FLOAT_EQ(dt, 1 / 60.0f); }, 0, "frame");
    // 14 frames make 0.233 s, just short of the 0.25 s timer; the 15th reaches it. Frame 30
    // completes the first 0.5 s interval and frame 120, at 2 s, the fourth.
    frames(14);
    EXPECT_EQ(once, 0);
    frames(1);
    EXPECT_EQ(once, 1);
    frames(15);
    EXPECT_EQ(every, 1);
    frames(90);
    EXPECT_EQ(every, 4);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(perFrame, 120);
}

TEST_F(ClockTest, SchedulingAKeyAgainReplacesItAndUnscheduleStopsIt) {
    int first = 0, second = 0, self = 0;
    node->schedule([&](float) { ++first; }, 0, "k");
    node->schedule([&](float) { ++second; }, 0, "k");
    node->schedule([&](float) { if (++self == 2) node->unschedule("self"); }, 0, "self");
    frames(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(self, 2);
    node->unschedule("k");
    frames(3);
    EXPECT_EQ(second, 3);
}

TEST_F(ClockTest, TimerThatRemovesItsOwnNodeIsSafe) {
    int calls = 0;
    auto* probe = Node::make<Probe>(eng, &deaths);
    scene->addChild(probe);
    // Removing the probe destroys it while its own timer callback is still running. The pointer is
    // captured by value, and nothing touches the probe after the removal.
    probe->schedule([&, probe](float) { ++calls; probe->removeFromParent(); }, 0, "bye");
    frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deaths, 1);
}

// In the background no frame advances anything; coming back carries on where it stood.
TEST_F(ClockTest, PausedLoopStopsActionsAndTimers) {
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 0, "t");
    node->runAction(moveTo(1, {60, 0}));
    // 30 frames are half of the one-second move, so x is 30 of 60; the 100 stopped ticks add
    // nothing and 15 more give 45.
    frames(30);
    eng.stage.stopAnimation();
    frames(100);
    EXPECT_EQ(ticks, 30);
    EXPECT_NEAR(node->position().x, 30, 1e-3);
    eng.stage.startAnimation();
    frames(15);
    EXPECT_EQ(ticks, 45);
    EXPECT_NEAR(node->position().x, 45, 1e-3);
}

TEST_F(ClockTest, PausingOneNodeFreezesOnlyItsActionsAndTimers) {
    auto* other = Node::create(eng);
    scene->addChild(other);
    int mine = 0, theirs = 0;
    node->schedule([&](float) { ++mine; }, 0, "t");
    other->schedule([&](float) { ++theirs; }, 0, "t");
    node->runAction(moveTo(1, {60, 0}));
    node->pauseActions();
    node->runAction(rotateTo(1, 60));  // started while paused: waits as well
    frames(10);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 10);
    EXPECT_EQ(node->position().x, 0);
    EXPECT_EQ(node->rotation(), 0);
    node->resumeActions();
    frames(10);
    EXPECT_EQ(mine, 10);
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    EXPECT_NEAR(node->rotation(), 10, 1e-3);
}

// Resuming a node that is not on the running scene must not let its actions run.
TEST_F(ClockTest, ResumingANodeOffStageKeepsItWaiting) {
    auto* loose = Node::create(eng);
    Ref<Node> keep(loose);
    loose->runAction(moveTo(1, {60, 0}));
    loose->resumeActions();
    frames(10);
    EXPECT_EQ(loose->position().x, 0);
    // The move starts from its beginning here: ten frames give x = 10, not 20.
    scene->addChild(loose);
    frames(10);
    EXPECT_NEAR(loose->position().x, 10, 1e-3);
}

}  // namespace
}  // namespace coretest
