/*
 * Runs the engine's actions on a live node and compares the node's state after a counted number of
 * frames. A test starts actions with runAction, advances time with frames(n), where the expected
 * values take each frame as 1/60 s, then reads position, scale, opacity or call counters. Nothing
 * moves between those calls, so the order of start, step and read is part of what is tested.
 * Table-driven tests reuse one node for their rows, so they stop its actions and reset what the
 * next row depends on. The easing curves and the frame name helper are checked directly, without
 * frames.
 */
#include <cmath>

#include "CoreFixture.h"
#include "engine/actions/Action.h"
#include "engine/actions/Easing.h"

namespace coretest {
namespace {

using namespace engine;

class ActionTest : public CoreTest {
protected:
    // GoogleTest builds a new fixture for each test, so every test begins with its own running
    // scene and a node already attached to it.
    ActionTest() {
        scene = runScene();
        node = Node::create(eng);
        scene->addChild(node);
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

// t = elapsed / d, clamped; d = 0 completes on the first step.
TEST_F(ActionTest, TweenTimingFollowsElapsedOverDuration) {
    struct Case { double d; int frames; float x; bool running; };
    // At 1 s, 59 frames give 100 * 59 / 60 = 98.33 and the action still counts as running; frame
    // 60 lands on 100 and drops it in that same frame. The 0.5 s row runs 60 frames past its end
    // to show that the target holds.
    const Case cases[] = {
        {1.0, 30, 50, true},  {1.0, 59, 100 * 59 / 60.0f, true}, {1.0, 60, 100, false},
        {0.5, 90, 100, false}, {0.0, 1, 100, false},
        // Durations that make no sense behave as 0 instead of spreading NaN into the node.
        {-1.0, 1, 100, false}, {std::nan(""), 1, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d=" << c.d << " frames=" << c.frames);
        node->setPosition(0, 0);
        // The position is reset first because the move takes its start value at this call.
        node->runAction(moveTo(c.d, {100, 0}));
        EXPECT_EQ(node->position().x, 0);  // nothing moves before the first frame
        frames(c.frames);
        EXPECT_NEAR(node->position().x, c.x, 1e-3);
        EXPECT_EQ(node->runningActionCount() == 1, c.running);
        // Without this, the unfinished moves of the first two rows would keep writing x during the
        // rows after them.
        node->stopAllActions();
    }
}

// Both fades write opacity every frame; the one started later writes last.
TEST_F(ActionTest, LaterStartedActionWinsWithinAFrame) {
    struct Case { bool fadeInFirst; int opacity; };
    // After 15 frames, a quarter of the fade, fading out gives 255 * 0.75 = 191 and fading in
    // gives 255 * 0.25 = 64, both rounded. The second row also shows that fadeIn counts from 0,
    // not from the 191 left by the first.
    for (const auto c : {Case{true, 191}, Case{false, 64}}) {
        node->stopAllActions();
        if (c.fadeInFirst) {
            node->runAction(fadeIn(1));
            node->runAction(fadeOut(1));
        } else {
            node->runAction(fadeOut(1));
            node->runAction(fadeIn(1));
        }
        frames(15);
        EXPECT_EQ(node->opacity(), c.opacity);
    }
}

// An action reads where its node is when it starts, not on its first step (when an action started
// before it may already have moved the node in that frame).
TEST_F(ActionTest, ActionsTakeTheirStartValueWhenTheyStart) {
    struct Case {
        const char* name;
        std::function<void(Node*)> run;
        std::function<float(Node*)> read;
        float afterOneFrame;
    };
    const auto scale = [](Node* n) { return n->scaleX(); };
    const auto x = [](Node* n) { return n->position().x; };
    // Each expected value tells an early start value from a late one. In the first row the grow
    // reaches 0.1 after one frame, so a pulse reading its start then would give about 0.112
    // instead of 0.0133. In the "two together" row a late read gives 10 + 1 = 11 instead of 1.
    const Case cases[] = {
        // A button grows in a sequence while its pulse, started next, runs from 0 to 0.8 in 1 s.
        {"pulse after a grow", [](Node* n) {
             n->runAction(sequence(scaleTo(0.2, 1.2f), scaleTo(0.2, 1.0f)));
             n->runAction(forever(sequence(scaleTo(1.0, 0.8f), scaleTo(1.0, 1.0f))));
         }, scale, 0.8f / 60},
        {"move by after a move", [](Node* n) {
             n->runAction(moveTo(1.0, {60, 0}));
             n->runAction(moveBy(1.0, {60, 0}));
         }, x, 1},
        {"two together after a move", [](Node* n) {
             n->runAction(moveBy(1.0, {600, 0}));
             n->runAction(together(moveBy(1.0, {60, 0}), rotateBy(1.0, 60)));
         }, x, 1},
        {"repeated move by after a move", [](Node* n) {
             n->runAction(moveTo(1.0, {600, 0}));
             n->runAction(repeat(2, moveBy(1.0, {60, 0})));
         }, x, 1},
        // Set directly after the start: the action still runs from where the node was.
        {"set after the start", [](Node* n) {
             n->runAction(moveTo(1.0, {60, 0}));
             n->setPosition(300, 0);
         }, x, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->stopAllActions();
        node->setPosition(0, 0);
        // Scale must be 0 here, since the pulse row expects 1/60 of the way from 0 to 0.8.
        node->setScale(0);
        node->setRotation(0);
        c.run(node);
        frames(1);
        EXPECT_NEAR(c.read(node), c.afterOneFrame, 1e-4);
    }
}

TEST_F(ActionTest, ActionStartedDuringAFrameWaitsForTheNext) {
    // The inner move has no duration, so it would reach (5, 5) in the first frame if it were
    // stepped as soon as it was added.
    node->runAction(call([this] { node->runAction(moveTo(0, {5, 5})); }));
    frames(1);
    EXPECT_EQ(node->position(), (Vec2{0, 0}));
    frames(1);
    EXPECT_EQ(node->position(), (Vec2{5, 5}));
}

TEST_F(ActionTest, SequenceHandsLeftoverTimeToTheNextStep) {
    int calls = 0;
    node->runAction(sequence(moveTo(0.5, {100, 0}), delay(0.25), call([&] { ++calls; }), moveTo(0.5, {100, 100})));
    frames(30);
    EXPECT_EQ(node->position(), (Vec2{100, 0}));
    // 44 frames are 0.733 s, one frame short of the 0.75 s at which the move and the delay are
    // both used up.
    frames(14);
    EXPECT_EQ(calls, 0);
    frames(1);  // 0.75 s: the delay runs out and the call fires in the same frame
    EXPECT_EQ(calls, 1);
    // The call takes no time, so the last move starts at 0.75 s and is exactly half done after
    // these 15 frames.
    frames(15);
    EXPECT_NEAR(node->position().y, 50, 1e-3);
    frames(15);
    EXPECT_EQ(node->position(), (Vec2{100, 100}));
    EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(ActionTest, RepeatAndForeverCountTheirRounds) {
    struct Case { const char* name; bool forever; int times; double period; int frames; int calls; bool running; };
    // 0.25 s is 15 frames, so 45 frames make three rounds; 300 frames are 5 s, or ten rounds of
    // 0.5 s. With no duration, repeat can finish its count within a frame, but forever has no end
    // and must yield after one round. Its rows leave times unused.
    const Case cases[] = {
        {"repeat, first round", false, 3, 0.25, 15, 1, true},
        {"repeat, all rounds", false, 3, 0.25, 45, 3, false},
        {"repeat, stays finished", false, 3, 0.25, 100, 3, false},
        {"repeat of an instant action runs all rounds at once", false, 3, 0, 1, 3, false},
        {"forever", true, 0, 0.5, 300, 10, true},
        {"forever of an instant action runs once a frame", true, 0, 0, 5, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // Builds a fresh action per row. The inner lambdas hold calls by reference, so the action
        // must be stopped before the row ends, or a forever would later write to a dead variable.
        auto round = [&]() -> ActionPtr {
            if (c.period > 0) return sequence(delay(c.period), call([&] { ++calls; }));
            return call([&] { ++calls; });
        };
        node->runAction(c.forever ? forever(round()) : repeat(c.times, round()));
        frames(c.frames);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(node->runningActionCount() == 1, c.running);
        node->stopAllActions();
    }
}

// A pulse of two 1 s halves must stay in step over many rounds.
TEST_F(ActionTest, ForeverPulseDoesNotDrift) {
    node->runAction(forever(sequence(scaleTo(1, 1.2f), scaleTo(1, 0.8f))));
    // 600 frames are 10 s, five full rounds, which end on the 0.8 half. A single frame lost per
    // round would leave the scale visibly short of it.
    frames(600);
    EXPECT_FLOAT_EQ(node->scaleX(), 0.8f);
    frames(60);
    EXPECT_FLOAT_EQ(node->scaleX(), 1.2f);
}

TEST_F(ActionTest, TogetherEndsWithItsLongestPart) {
    bool after = false;
    node->runAction(sequence(together(moveTo(1, {100, 0}), fadeTo(0.5, 0)), call([&] { after = true; })));
    // The fade is over at 0.5 s, yet the call has to wait for the move, which needs the full
    // second.
    frames(30);
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_FALSE(after);
    frames(30);
    EXPECT_EQ(node->position().x, 100);
    EXPECT_TRUE(after);
}

TEST_F(ActionTest, PropertyTweensReachTheirTargets) {
    node->setRotation(350);
    node->setScale(2);
    node->setOpacity(200);
    // The turn is +20 degrees, so halfway it stands at 360, which fmod brings to 0. The long way
    // round would be at 180 by then.
    node->runAction(rotateTo(1, 10));  // the short way: up through 360
    node->runAction(scaleBy(1, 1.5f));
    node->runAction(fadeTo(1, 254));
    // The instant move runs on the leftover of frame 120, so both offsets are in by then: 10 + 1
    // and -10 + 1.
    node->runAction(sequence(delay(1), moveBy(1, {10, -10}), moveBy(0, {1, 1})));
    frames(30);
    EXPECT_NEAR(std::fmod(node->rotation(), 360.0f), 0, 1e-3);
    frames(30);
    EXPECT_NEAR(std::fmod(node->rotation(), 360.0f), 10, 1e-3);
    EXPECT_FLOAT_EQ(node->scaleX(), 3);
    EXPECT_EQ(node->opacity(), 254);
    frames(60);
    EXPECT_EQ(node->position(), (Vec2{11, -9}));
}

TEST_F(ActionTest, ShowHideAndEasedMove) {
    node->setVisible(false);
    node->runAction(sequence(show(), delay(0.5), hide()));
    node->runAction(eased(ease::bounceOut, moveTo(1, {100, 0})));
    frames(1);
    EXPECT_TRUE(node->isVisible());
    // Show takes no time, so the 0.5 s delay ends on frame 30 and hide runs in that same frame.
    frames(29);
    EXPECT_NEAR(node->position().x, 100 * ease::bounceOut(0.5f), 1e-3);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionTest, EasingCurvesPinTheirEndsAndKeepTheirShape) {
    const ease::Fn curves[] = {ease::linear, ease::bounceOut, ease::backInOut, ease::sineInOut, ease::quadOut};
    for (auto f : curves) {
        // Exact comparison is intended: input outside 0 to 1 is clamped, and the ends must carry
        // no rounding error, or a finished tween would miss its target.
        EXPECT_EQ(f(0), 0);
        EXPECT_EQ(f(1), 1);
        EXPECT_EQ(f(-0.5f), 0);
        EXPECT_EQ(f(1.5f), 1);
    }
    EXPECT_NEAR(ease::bounceOut(0.5f), 0.765625f, 1e-5);
    EXPECT_NEAR(ease::backInOut(0.5f), 0.5f, 1e-5);
    EXPECT_LT(ease::backInOut(0.1f), 0);  // pulls back first
    EXPECT_GT(ease::backInOut(0.9f), 1);  // then overshoots
}

TEST_F(ActionTest, StoppingFromInsideACallStopsTheRestOfTheSequence) {
    bool later = false;
    node->runAction(sequence(call([this] { node->stopAllActions(); }), call([&] { later = true; })));
    // The second frame shows that the later call was dropped and not just put off.
    frames(2);
    EXPECT_FALSE(later);
    EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(ActionTest, RemovingTheNodeStopsItsActionsAndTimers) {
    auto* child = Node::create(eng);
    node->addChild(child);
    int moves = 0, ticks = 0;
    child->runAction(forever(call([&] { ++moves; })));
    child->schedule([&](float) { ++ticks; }, 0, "t");
    frames(1);
    // The reference also keeps child alive through its parent, so reading child at the end is
    // valid. The child's counters show that removal reaches the whole subtree.
    Ref<Node> keep(node);  // held past removal: it must still stay quiet
    node->removeFromParent();
    frames(10);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(child->runningActionCount(), 0u);
}

// The node's only owner is its parent: removing itself from a call must neither crash nor fire later steps.
TEST_F(ActionTest, CallThatRemovesItsOwnNodeIsSafe) {
    struct Case { const char* name; bool useRemoveSelf; };
    for (const auto c : {Case{"call", false}, Case{"removeSelf", true}}) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture, so it is cleared for each row to let both expect
        // exactly one death.
        deaths = 0;
        bool later = false;
        auto* probe = Node::make<Probe>(eng, &deaths);
        scene->addChild(probe);
        frames(1);
        ActionPtr removal = c.useRemoveSelf ? removeSelf() : call([probe] { probe->removeFromParent(); });
        probe->runAction(sequence(delay(0.05), std::move(removal), call([&] { later = true; })));
        // The delay takes three frames, leaving two more in which a later step could wrongly fire.
        // The probe is gone after this, so only the counters may be read.
        frames(5);
        EXPECT_FALSE(later);
        EXPECT_EQ(deaths, 1);
    }
}

TEST_F(ActionTest, CallThatReplacesTheSceneIsSafe) {
    auto* next = Scene::create(eng);
    int before = 0, late = 0;
    node->runAction(sequence(call([this, next] { eng.stage.replaceScene(next); }),
                             call([&] { ++before; }),  // same frame: the old scene still runs
                             delay(0.1), call([&] { ++late; })));
    frames(1);
    EXPECT_EQ(eng.stage.runningScene(), next);
    EXPECT_EQ(before, 1);
    // The delay needs only 6 frames, so 20 would be ample for the last call to fire if the old
    // scene were still stepped.
    frames(20);
    EXPECT_EQ(late, 0);
}

TEST_F(ActionTest, FrameNamesFollowTheFormat) {
    // Both bounds are included, and a first number above the last gives an empty list.
    EXPECT_EQ(frameNames("apple - %d.png", 2, 4), (std::vector<std::string>{"apple - 2.png", "apple - 3.png", "apple - 4.png"}));
    EXPECT_TRUE(frameNames("x%d", 3, 2).empty());
}

}  // namespace
}  // namespace coretest
