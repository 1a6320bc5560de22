/*
 * These tests pin down who keeps a node or scene alive and when it is freed. Created objects start
 * with no owner and go at the end of the frame unless a parent, a Ref or the stage holds them.
 * Replacing a scene only records a request, which the next frame carries out. Probe and
 * JournalLayer count their deaths, and JournalLayer also journals enter and exit, so each test can
 * compare exact order and numbers after stepping frames.
 */
#include "CoreFixture.h"
#include "engine/actions/Action.h"

namespace coretest {
namespace {

using engine::Node;
using engine::Ref;
using engine::Scene;

// A scene's layer that writes what happens to it into a shared journal.
class JournalLayer : public engine::Layer {
public:
    // A null deaths pointer means the destruction is not counted. The journal is required and must
    // outlive the layer.
    JournalLayer(std::vector<std::string>* journal, std::string name, int* deaths = nullptr)
        : journal_(journal), name_(std::move(name)), deaths_(deaths) {}
    ~JournalLayer() override {
        if (deaths_) ++*deaths_;
    }
    void onEnter() override {
        Layer::onEnter();
        journal_->push_back(name_ + " enter");
    }
    void onExit() override {
        // Written before the base class leaves, mirroring onEnter, which writes after the base
        // class has entered.
        journal_->push_back(name_ + " exit");
        Layer::onExit();
    }
    const char* className() const override { return "JournalLayer"; }

private:
    std::vector<std::string>* journal_;
    std::string name_;
    int* deaths_;
};

// The scene comes back without an owner, so the caller must give it to the stage or a Ref before
// the frame ends, or it is freed together with the layer.
Scene* sceneWith(engine::Layer* layer) {
    auto* s = Scene::create(layer->engine());
    s->addChild(layer);
    return s;
}

TEST_F(CoreTest, NodeNeverAddedIsFreedAtEndOfFrameAndAddedOneLives) {
    Scene* scene = runScene();
    engine::makeAutoreleased<Probe>(&deaths);
    // Both probes share one counter. The unowned one above brings it to 1 and this one, held by
    // its parent, must keep it from reaching 2.
    scene->addChild(engine::makeAutoreleased<Probe>(&deaths));
    EXPECT_EQ(deaths, 0);
    frames(1);
    EXPECT_EQ(deaths, 1);
    frames(3);
    EXPECT_EQ(deaths, 1);
}

TEST_F(CoreTest, RemovedChildStaysValidUntilEndOfFrame) {
    Scene* scene = runScene();
    auto* probe = engine::makeAutoreleased<Probe>(&deaths);
    scene->addChild(probe);
    frames(1);
    probe->setPosition(5, 6);
    probe->removeFromParent();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(probe->position(), (engine::Vec2{5, 6}));  // game code still reads it in the same handler
    EXPECT_EQ(probe->parent(), nullptr);
    frames(1);
    EXPECT_EQ(deaths, 1);
}

TEST_F(CoreTest, ReplaceIsDeferredAndTheLastRequestOfTheFrameWins) {
    std::vector<std::string> shown;
    eng.stage.setSceneListener([&](Scene* s) { shown.push_back(s->layerClassName()); });
    auto* a = Node::make<JournalLayer>(eng, &journal, "A", &deaths);
    eng.stage.runWithScene(sceneWith(a));
    frames(1);

    auto* b = Node::make<JournalLayer>(eng, &journal, "B", &deaths);
    auto* c = Node::make<JournalLayer>(eng, &journal, "C", &deaths);
    Scene* sceneC = sceneWith(c);
    eng.stage.replaceScene(sceneWith(b));
    eng.stage.replaceScene(sceneC);
    // Until the frame ends the old scene runs on and its nodes are usable.
    EXPECT_EQ(eng.stage.runningScene()->children().front().get(), a);
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(deaths, 0);

    frames(1);
    EXPECT_EQ(eng.stage.runningScene(), sceneC);
    EXPECT_EQ(journal, (std::vector<std::string>{"A enter", "A exit", "C enter"}));
    EXPECT_EQ(deaths, 2);  // A with its scene, and B that never ran
    // One call for A and one for C: the overridden request for B is not announced.
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(CoreTest, HeldSceneSurvivesFramesAndRunsWhenShown) {
    runScene();
    auto* layer = Node::make<JournalLayer>(eng, &journal, "held", &deaths);
    // Without this Ref the scene would be freed at the end of the first of the 30 frames below.
    Ref<Scene> held(sceneWith(layer));
    bool fired = false;
    layer->runAction(engine::sequence(engine::delay(0.1), engine::call([&] { fired = true; })));
    // At 1/60 s a frame this is 0.5 s, five times the delay, so an action running off the stage
    // would have fired.
    frames(30);
    EXPECT_EQ(deaths, 0);
    EXPECT_FALSE(fired);  // a scene off the stage keeps its actions waiting
    eng.stage.replaceScene(held.get());
    // From here the pending request alone keeps the scene alive until the switch.
    held.reset();
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"held enter"}));
    frames(6);
    EXPECT_TRUE(fired);
    EXPECT_EQ(deaths, 0);
}

TEST_F(CoreTest, OldSceneHeldAfterSwitchNeverFiresAgain) {
    Scene* old = runScene();
    auto* n = Node::create(eng);
    old->addChild(n);
    int calls = 0, ticks = 0;
    n->runAction(engine::forever(engine::call([&] { ++calls; })));
    n->schedule([&](float) { ++ticks; }, 0, "tick");
    frames(2);
    // Keeps n readable after the switch; otherwise the old scene would take it along when freed.
    Ref<Scene> keep(old);
    eng.stage.replaceScene(Scene::create(eng));
    frames(1);
    // Counted after the switching frame, since the old scene may still run during it.
    const int callsAtSwitch = calls, ticksAtSwitch = ticks;
    frames(10);
    EXPECT_EQ(calls, callsAtSwitch);
    EXPECT_EQ(ticks, ticksAtSwitch);
    EXPECT_EQ(n->runningActionCount(), 0u);
    EXPECT_FALSE(n->isRunning());
}

TEST_F(CoreTest, ReplacingWithTheRunningSceneChangesNothing) {
    auto* a = Node::make<JournalLayer>(eng, &journal, "A");
    Scene* s = sceneWith(a);
    eng.stage.runWithScene(s);
    eng.stage.replaceScene(s);
    frames(2);
    EXPECT_EQ(eng.stage.runningScene(), s);
    EXPECT_EQ(journal, (std::vector<std::string>{"A enter"}));
    // A null request is ignored and leaves the running scene in place.
    eng.stage.replaceScene(nullptr);
    frames(1);
    EXPECT_EQ(eng.stage.runningScene(), s);
}

}  // namespace
}  // namespace coretest

namespace coretest {
namespace {

// Looping effects belong to the scene that was running when they started and end with it.
TEST_F(CoreTest, SceneSwitchStopsTheOldScenesLoopingEffectsOnly) {
    runScene();
    const unsigned oldLoop = eng.audio.playEffect("sounds/old-loop.wav", true);
    eng.stage.replaceScene(engine::Scene::create(eng));
    frames(1);
    // Started after the frame that made the switch, so the new scene owns it. Started earlier, it
    // would have ended with the old one.
    const unsigned newLoop = eng.audio.playEffect("sounds/new-loop.wav", true);
    EXPECT_FALSE(eng.audio.isEffectPlaying(oldLoop));
    EXPECT_TRUE(eng.audio.isEffectPlaying(newLoop));
    eng.stage.replaceScene(engine::Scene::create(eng));
    frames(1);
    EXPECT_FALSE(eng.audio.isEffectPlaying(newLoop));
}

}  // namespace
}  // namespace coretest
