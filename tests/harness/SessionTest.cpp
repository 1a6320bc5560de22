// Picture targets and the node dump on a small scene (no window or renderer needed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Design.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "harness/Session.h"

namespace {

using engine::Sprite;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        eng_.openStorage("/nonexistent-assets", ::testing::TempDir() + "session-test");
        scene_ = engine::Scene::create(eng_);
        layer_ = engine::Layer::create<engine::Layer>(eng_);
        scene_->addChild(layer_);
        eng_.stage.runWithScene(scene_);
    }
    void TearDown() override { engine::setLogToStderr(true); }

    // Missing pictures show the 64 x 64 placeholder, which is all these tests need.
    Sprite* add(engine::Node* parent, const char* picture, engine::Vec2 at, int z = 0) {
        auto* s = Sprite::create(eng_, picture);
        s->setPosition(at);
        parent->addChild(s, z);
        return s;
    }

    engine::Engine eng_{kDesignSize};
    engine::Host host_{kDesignSize};  // never opened: nothing here draws
    harness::Trace trace_;
    harness::Session session_{eng_, host_, trace_, false};
    engine::Scene* scene_ = nullptr;
    engine::Layer* layer_ = nullptr;
};

TEST_F(SessionTest, PictureTargetIsTheTopmostVisibleNode) {
    add(layer_, "a.png", {100, 100}, 5);
    add(layer_, "a.png", {300, 300}, 1);
    auto* top = add(layer_, "a.png", {500, 500}, 9);  // the last of the siblings drawn...
    add(top, "a.png", {10, 10}, -1);                  // ...after its own child of negative z
    auto* hidden = add(layer_, "a.png", {700, 700}, 20);
    hidden->setVisible(false);                        // hidden nodes are never targets,
    add(hidden, "a.png", {0, 0}, 0);                  // nor what lies inside them

    auto at = session_.findPicture("a.png");
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, (engine::Vec2{500, 500}));

    // Counted from the topmost: next the z 9 one's child (at 10,10 from its parent's corner), then
    // z 5, then z 1.
    EXPECT_EQ(session_.findPicture("a.png", 2), (engine::Vec2{478, 478}));
    EXPECT_EQ(session_.findPicture("a.png", 3), (engine::Vec2{100, 100}));
    EXPECT_EQ(session_.findPicture("a.png", 4), (engine::Vec2{300, 300}));
    EXPECT_FALSE(session_.findPicture("a.png", 5));
    EXPECT_FALSE(session_.findPicture("missing.png"));
    harness::Target point;
    point.point = {12, 34};
    EXPECT_EQ(session_.resolve(point), (engine::Vec2{12, 34}));
}

// Writes each touch set it gets as "phase id@x,y ...".
class RecordingLayer : public engine::Layer {
public:
    std::vector<std::string> seen;
    void onTouchesBegan(const engine::TouchSet& s) override { note("began", s); }
    void onTouchesMoved(const engine::TouchSet& s) override { note("moved", s); }
    void onTouchesEnded(const engine::TouchSet& s) override { note("ended", s); }

private:
    void note(const char* phase, const engine::TouchSet& set) {
        std::ostringstream line;
        line << phase;
        for (const auto& t : set.all()) line << " " << t.id << "@" << std::lround(t.world.x) << "," << std::lround(t.world.y);
        seen.push_back(line.str());
    }
};

TEST_F(SessionTest, FingersReachTheGameAsTouchSets) {
    auto* recorder = engine::Layer::create<RecordingLayer>(eng_);
    recorder->setTouchEnabled(true);
    scene_->addChild(recorder);
    add(layer_, "a.png", {700, 100}, 1);
    add(layer_, "a.png", {800, 900}, 2);
    struct Case { const char* line; std::vector<std::string> sets; };
    const Case cases[] = {
        {"down 100 200 ; down 300 400 finger=2", {"began 0@100,200 2@300,400"}},
        // Mixed phases: a set per phase, in the order they first appear; one frame for the line.
        {"up 300 400 finger=2 ; move 110 210 finger=0 ; down 5 6 finger=9", {"ended 2@300,400", "moved 0@110,210", "began 9@5,6"}},
        {"move \"a.png\"#2 finger=9", {"moved 9@700,100"}},
        {"up \"a.png\" finger=9 ; up 1 1", {"ended 9@800,900 0@1,1"}},
        // An id that never began reaches nobody.
        {"up 1 1 finger=4", {}},
    };
    int frames = 0;
    for (const auto& c : cases) {
        auto parsed = harness::parseScript(c.line);
        ASSERT_TRUE(parsed.script) << c.line << ": " << parsed.error;
        recorder->seen.clear();
        auto r = session_.run(parsed.script->commands.at(0));
        EXPECT_EQ(r.outcome, harness::Session::Outcome::Go) << c.line << ": " << r.message;
        EXPECT_EQ(recorder->seen, c.sets) << c.line;
        EXPECT_NEAR(eng_.time, ++frames / 60.0, 1e-9) << c.line << ": one frame a line";
    }

    // A target that is not there stops the line before any of its touches: nothing half-sent.
    auto missing = harness::parseScript("down 1 1 finger=3 ; down \"a.png\"#3 finger=4");
    ASSERT_TRUE(missing.script);
    recorder->seen.clear();
    auto r = session_.run(missing.script->commands.at(0));
    EXPECT_EQ(r.outcome, harness::Session::Outcome::ScriptError);
    EXPECT_EQ(r.message, "line 1: no visible node shows \"a.png\"#3");
    EXPECT_TRUE(recorder->seen.empty());
}

TEST_F(SessionTest, DumpListsParentsBeforeChildren) {
    const std::string path = ::testing::TempDir() + "session-dump.jsonl";
    ASSERT_TRUE(trace_.open(path));
    auto* parent = add(layer_, "p.png", {200, 200});
    parent->setTag(7);
    auto* child = add(parent, "c.png", {32, 32}, 2);
    child->setOpacity(254);
    parent->setVisible(false);
    session_.dump();
    trace_.close();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);  // scene, layer, parent, child
    EXPECT_NE(lines[0].find(R"("class":"Scene","picture":null)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("parent":null,"index":0)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("parent":0,"index":1)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(R"("picture":"p.png","tag":7,"z":0,"visible":false)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(R"("box":[168,168,64,64],"parent":1,"index":2)"), std::string::npos) << lines[2];
    // Hidden through its parent; its own opacity is kept exactly.
    EXPECT_NE(lines[3].find(R"("picture":"c.png","tag":-1,"z":2,"visible":false,"opacity":254,"pos":[32,32])"),
              std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find(R"("parent":2,"index":3)"), std::string::npos) << lines[3];
    std::remove(path.c_str());
}

}  // namespace
