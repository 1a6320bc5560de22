// The frame every screen shares (hit tests, progress, scene changes, the level photo capture) and the
// navigation scenes' state, checked on a headless engine with the generated asset pack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Design.h"
#include "app/DragTools.h"
#include "app/FirstScreensAhead.h"
#include "app/ThingTags.h"
#include "app/GameLayer.h"
#include "app/Levels.h"
#include "app/RunState.h"
#include "app/SceneLookup.h"
#include "app/StarBurst.h"
#include "engine/particles/Emitter.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/render/FirstScreens.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Files.h"
#include "scenes/LastScene.h"
#include "scenes/SelectionScene.h"

namespace fs = std::filesystem;
using engine::Vec2;

namespace {

// A layer whose init fails, to show that a scene change to it keeps the running scene.
class BrokenLayer : public GameLayer {
    PEBBLE_SCENE(BrokenLayer)
public:
    bool init() override { return false; }
};

// A small level-like screen for the capture: a coloured background and a next button.
class CaptureLayer : public GameLayer {
    PEBBLE_SCENE(CaptureLayer)
public:
    bool init() override {
        if (!GameLayer::init()) return false;
        background = engine::Sprite::createRect(engine(), winSize);
        background->setPosition(at(0.5f, 0.5f));
        background->setColor({200, 40, 40});
        addChild(background, 0);
        next = addSprite("others/next.png", at(0.9f, 0.78f), 5);
        return true;
    }
    int levelNumber() const override { return level; }
    void capture(int n) {
        level = n;
        takeLevelPhoto({next});
    }
    int level = 0;
    engine::Sprite* background = nullptr;
    engine::Sprite* next = nullptr;
    using GameLayer::addHomeButton;
    using GameLayer::addNextButton;
    using GameLayer::hit;
    using GameLayer::hitChild;
};


class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unique per process: other build trees may run these tests at the same time.
        dir = fs::path(::testing::TempDir()) /
              ("shell-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        ASSERT_TRUE(host.open(engine::Host::Mode::Headless, 960, 1280, "shell test", error)) << error;
        eng.renderer = host.renderer();
        eng.openStorage(PEBBLE_TEST_ASSET_DIR, dir.string());
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
        engine::setLogToStderr(false);
        engine::Files::setEventSink([this](const std::string& op, const std::string& path) {
            fileEvents.push_back(op + " " + path);
        });
        runState.reset();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        engine::setLogSink({});
        engine::setLogToStderr(true);
        engine::Files::setEventSink({});
        runState.reset();
    }

    // Makes `scene` the running scene and returns its layer, one frame in.
    template <class T>
    T* run(engine::Scene* scene) {
        eng.stage.runWithScene(scene);
        eng.frame(1.0 / 60);
        return dynamic_cast<T*>(eng.stage.runningScene()->children().front().get());
    }
    bool logged(const std::string& line) const {
        for (const auto& l : logs)
            if (l == line) return true;
        return false;
    }

    fs::path dir;
    engine::Host host{kDesignSize};  // outlives the engine: the engine's textures let go of their GPU copies first
    engine::Engine eng{kDesignSize};
    std::vector<std::string> logs, fileEvents;
};

// A node's box: a 100 x 50 rect under different transforms, and points on either side of its edges.
TEST_F(ShellTest, HitTestUsesTheBoxInTheParentsSpace) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    struct Case {
        const char* what;
        Vec2 pos;
        float scale, rotation;
        Vec2 touch;
        bool hit;
    };
    const Case cases[] = {
        {"inside", {200, 200}, 1, 0, {249, 224}, true},
        {"on the edge", {200, 200}, 1, 0, {250, 225}, true},
        {"just outside", {200, 200}, 1, 0, {251, 200}, false},
        {"scaled up", {200, 200}, 2, 0, {299, 200}, true},
        {"scaled down", {200, 200}, 0.5f, 0, {230, 200}, false},
        {"rotated a quarter", {200, 200}, 1, 90, {200, 249}, true},
        {"rotated a quarter, old width", {200, 200}, 1, 90, {249, 200}, false},
        {"scale 0 at its own position", {200, 200}, 0, 0, {200, 200}, false},
    };
    for (const Case& c : cases) {
        auto* node = engine::Sprite::createRect(eng, {100, 50});
        node->setPosition(c.pos);
        node->setScale(c.scale);
        node->setRotation(c.rotation);
        layer->addChild(node);
        EXPECT_EQ(CaptureLayer::hit(node, c.touch), c.hit) << c.what;
        layer->removeChild(node);
    }
    EXPECT_FALSE(CaptureLayer::hit(nullptr, {0, 0}));
}

TEST_F(ShellTest, HitChildConvertsIntoTheParentsSpace) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    // A 400 x 400 dialog at the centre, scaled 1.2, with a 100 x 60 button at (100, 80) inside.
    auto* dialog = engine::Sprite::createRect(eng, {400, 400});
    dialog->setPosition(480, 640);
    dialog->setScale(1.2f);
    layer->addChild(dialog);
    auto* button = engine::Sprite::createRect(eng, {100, 60});
    button->setPosition(100, 80);
    dialog->addChild(button);
    // Button centre in world: 480 + (100 - 200) * 1.2, 640 + (80 - 200) * 1.2.
    EXPECT_TRUE(CaptureLayer::hitChild(button, {360, 496}));
    // The same point tested without the conversion misses.
    EXPECT_FALSE(CaptureLayer::hit(button, {360, 496}));
    // The dialog's scale counts: 55 points right of the centre is inside (half width 60), 62 is not.
    EXPECT_TRUE(CaptureLayer::hitChild(button, {360 + 55, 496}));
    EXPECT_FALSE(CaptureLayer::hitChild(button, {360 + 62, 496}));
    // A closed dialog (scale 0) hides its buttons from touches.
    dialog->setScale(0);
    EXPECT_FALSE(CaptureLayer::hitChild(button, {360, 496}));
    EXPECT_FALSE(CaptureLayer::hitChild(button, {480, 640}));
}

TEST(GameLayerPaths, NumberedReplacesTheFirstPlaceholderOnly) {
    struct Case {
        const char* pattern;
        int n;
        std::string expected;
    };
    const Case cases[] = {
        {"selection/%d.png", 3, "selection/3.png"},
        {"8 kitchen scene/food/%d.png", 12, "8 kitchen scene/food/12.png"},
        {"%d.png", 0, "0.png"},
        {"a/%d/%d.png", 5, "a/5/%d.png"},
        {"others/home.png", 7, "others/home.png"},
        {nullptr, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameLayer::numbered(c.pattern, c.n), c.expected) << (c.pattern ? c.pattern : "null");
}

// The level buttons: home in the top right corner; next below it, hidden, pulsing 1 -> 0.9 -> 0.8.
TEST_F(ShellTest, LevelButtonsSitTopRightAndNextPulsesWhileHidden) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    engine::Sprite* home = layer->addHomeButton();
    engine::Sprite* next = layer->addNextButton(16);
    EXPECT_NEAR(home->position().x, 864, 0.01f);
    EXPECT_NEAR(home->position().y, 1152, 0.01f);
    EXPECT_EQ(home->zOrder(), 101);
    EXPECT_TRUE(home->isVisible());
    EXPECT_NEAR(next->position().x, 864, 0.01f);
    EXPECT_NEAR(next->position().y, 998.4f, 0.01f);
    EXPECT_EQ(next->zOrder(), 16);
    EXPECT_FALSE(next->isVisible());
    for (int i = 0; i < 60; ++i) eng.frame(1.0 / 60);
    EXPECT_NEAR(next->scale(), 1.0f, 0.01f);
    for (int i = 0; i < 60; ++i) eng.frame(1.0 / 60);
    EXPECT_NEAR(next->scale(), 0.91f, 0.01f);
    for (int i = 0; i < 30; ++i) eng.frame(1.0 / 60);
    EXPECT_NEAR(next->scale(), 0.955f, 0.01f);  // on its way back up
}

TEST_F(ShellTest, ProgressRisesOnlyFromTheLevelJustFinished) {
    struct Case {
        int stored, finished, expected;
    };
    constexpr int last = kLevelCount;  // the last level opens nothing more
    const Case cases[] = {{1, 1, 2}, {7, 3, 7}, {last - 1, last - 1, last}, {4, 5, 4}, {3, 2, 3}, {last, last, last},
                          {0, 0, 0}};
    for (const Case& c : cases) {
        eng.settings.setInt(kLevelKey, c.stored);
        eng.settings.flush();
        Progress::raise(eng.settings, c.finished);
        EXPECT_EQ(eng.settings.getInt(kLevelKey), c.expected) << c.stored << " after level " << c.finished;
        EXPECT_FALSE(eng.settings.isDirty()) << "a raised progress is flushed";
    }
}

TEST_F(ShellTest, ProgressReadRepairsAValueBelowOne) {
    ASSERT_FALSE(eng.settings.has(kLevelKey));
    EXPECT_EQ(Progress::read(eng.settings), 1) << "first use";
    EXPECT_EQ(eng.settings.getInt(kLevelKey), 1);
    struct Case {
        int stored, read;
    };
    const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {6, 6}, {11, 11}};
    for (const Case& c : cases) {
        eng.settings.setInt(kLevelKey, c.stored);
        eng.settings.flush();
        EXPECT_EQ(Progress::read(eng.settings), c.read) << c.stored;
        EXPECT_EQ(eng.settings.getInt(kLevelKey), c.read) << "the repaired value is stored";
        EXPECT_FALSE(eng.settings.isDirty());
    }
}

// Each row's first scene is in the scene table and is a scene of that row's level; the screens around
// the levels belong to none.
TEST_F(ShellTest, EveryLevelRowOpensASceneOfItsLevel) {
    std::map<std::string, int> levelOf;
    for (const std::string& name : sceneClassNames()) {
        auto* layer = run<GameLayer>(makeScene(eng, name));
        ASSERT_NE(layer, nullptr) << name;
        levelOf[name] = layer->levelNumber();
    }
    for (const LevelRow& row : kLevelRows) {
        ASSERT_TRUE(levelOf.count(row.firstScene)) << row.firstScene << " is not in the scene table";
        EXPECT_EQ(levelOf[row.firstScene], row.number) << row.firstScene;
    }
    for (const char* screen : {"GDPRScene", "MainScene", "SelectionScene", "PopUp", "LastScene"})
        EXPECT_EQ(levelOf[screen], 0) << screen;
}

// A second finger takes the tool under it: the one held is let go (its onRelease) unless it keeps its
// hold; a touch on the held tool itself takes it again only with retake.
TEST_F(ShellTest, DragToolsNewTouchTakesTheToolUnderIt) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    struct Case {
        const char* what;
        bool keepsHold, retake;
        Vec2 second;           // where the second finger lands
        int held;              // the tool held after it (0 or 1; -1 none)
        int releasesOfFirst;   // onRelease calls of tool 0
        int takesOfFirst;      // onTake calls of tool 0
    };
    const Case cases[] = {
        {"on the other tool: it is taken, the first let go", false, false, {500, 300}, 1, 1, 1},
        {"on the other tool, the first keeps its hold", true, false, {500, 300}, 0, 0, 1},
        {"on no tool: the first stays held", false, false, {800, 800}, 0, 0, 1},
        {"on the held tool itself", false, false, {300, 300}, 0, 0, 1},
        {"on the held tool itself, with retake", false, true, {300, 300}, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragTools tools;
        engine::Sprite* pictures[2] = {engine::Sprite::createRect(eng, {40, 40}), engine::Sprite::createRect(eng, {40, 40})};
        pictures[0]->setPosition({300, 300});
        pictures[1]->setPosition({500, 300});
        int releases = 0, takes = 0;
        for (engine::Sprite* picture : pictures) layer->addChild(picture, 3);
        DragTools::Row first, second;
        first.picture = pictures[0];
        first.onTake = [&] { ++takes; };
        first.onRelease = [&](const DragTools::Row&) { ++releases; };
        first.retake = c.retake;
        first.keepsHold = c.keepsHold;
        second.picture = pictures[1];
        tools.add(first);
        tools.add(second);
        ASSERT_NE(tools.take({300, 300}), nullptr);  // the first finger
        tools.take(c.second);
        const DragTools::Row* held = tools.held();
        EXPECT_EQ(held ? int(held - tools.rows().data()) : -1, c.held);
        EXPECT_EQ(releases, c.releasesOfFirst);
        EXPECT_EQ(takes, c.takesOfFirst);
        for (engine::Sprite* picture : pictures) layer->removeChild(picture);
    }
}

// A thing is covered when its centre lies in the box of a visible picture drawn above it.
TEST_F(ShellTest, DragToolsCoveredLooksOnlyAbove) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    struct Case {
        const char* what;
        int coverZ;
        bool addedAfter, visible;
        int opacity;
        Vec2 coverPos;
        bool covered;
    };
    const Case cases[] = {
        {"above, on the centre", 5, true, true, 255, {300, 300}, true},
        {"same z, added later", 3, true, true, 255, {300, 300}, true},
        {"same z, added earlier", 3, false, true, 255, {300, 300}, false},
        {"below", 1, true, true, 255, {300, 300}, false},
        {"above but hidden", 5, true, false, 255, {300, 300}, false},
        {"above but transparent", 5, true, true, 0, {300, 300}, false},
        {"above, off the centre", 5, true, true, 255, {360, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* cover = engine::Sprite::createRect(eng, {100, 100});
        auto* thing = engine::Sprite::createRect(eng, {40, 40});
        thing->setPosition({300, 300});
        cover->setPosition(c.coverPos);
        cover->setVisible(c.visible);
        cover->setOpacity(c.opacity);
        if (c.addedAfter) {
            layer->addChild(thing, 3);
            layer->addChild(cover, c.coverZ);
        } else {
            layer->addChild(cover, c.coverZ);
            layer->addChild(thing, 3);
        }
        EXPECT_EQ(DragTools::covered(thing), c.covered);
        layer->removeChild(cover);
        layer->removeChild(thing);
    }
    EXPECT_FALSE(DragTools::covered(nullptr));
}

// A row may place the picture itself (or leave it where it is) and judge its own arrival.
TEST_F(ShellTest, DragToolsFollowAndArrivedReplaceTheDefaults) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    auto* tool = engine::Sprite::createRect(eng, {40, 40});
    auto* target = engine::Sprite::createRect(eng, {40, 40});
    tool->setPosition({100, 100});
    target->setPosition({500, 500});
    layer->addChild(tool, 3);
    layer->addChild(target, 3);
    int moves = 0, arrivals = 0;
    bool atGoal = false;
    DragTools tools;
    tools.add({.picture = tool, .home = {100, 100}, .target = target, .ready = {}, .onTake = {},
               .onArrival = [&] { ++arrivals; },
               .onRelease = {},
               // Only left of x = 300 does it follow, kept on the line y = 100.
               .follow = [](Vec2 p) -> std::optional<Vec2> {
                   if (p.x >= 300) return std::nullopt;
                   return Vec2{p.x, 100};
               },
               .onMove = [&] { ++moves; },
               .arrived = [&] { return atGoal; }});
    ASSERT_NE(tools.take({100, 100}), nullptr);

    EXPECT_TRUE(tools.move({200, 250}));
    EXPECT_EQ(tool->position(), (Vec2{200, 100}));
    EXPECT_EQ(moves, 1);
    // No place: it stays, and neither the move nor the arrival is looked at.
    atGoal = true;
    EXPECT_TRUE(tools.move({400, 100}));
    EXPECT_EQ(tool->position(), (Vec2{200, 100}));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(arrivals, 0);
    // Its own test, not the target's box, says when it has arrived: far from the target it arrives.
    EXPECT_TRUE(tools.move({250, 100}));
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(tools.holding());

    // Over the target's box it does not arrive while its own test says no.
    atGoal = false;
    tool->setPosition({100, 100});
    ASSERT_NE(tools.take({100, 100}), nullptr);
    tools.move({290, 100});
    target->setPosition({290, 100});
    tools.move({290, 100});
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(tools.holding());
    layer->removeChild(tool);
    layer->removeChild(target);
}

// A follower moves with any moving finger while its condition holds, beside the held tool, and arrives
// like it; onFollow sees it before it moves.
TEST_F(ShellTest, DragToolsFollowersMoveWithoutBeingTaken) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    auto* target = engine::Sprite::createRect(eng, {40, 40});
    target->setPosition({800, 800});
    layer->addChild(target, 1);
    const auto addThing = [&](Vec2 at) {
        auto* s = engine::Sprite::createRect(eng, {40, 40});
        s->setPosition(at);
        layer->addChild(s, 2);
        return s;
    };
    auto* held = addThing({100, 100});
    auto* follower = addThing({300, 300});
    auto* idle = addThing({500, 500});
    bool follow = false;
    int heldArrived = 0, followerArrived = 0, idleMoves = 0;
    std::vector<Vec2> seenBefore;
    DragTools tools;
    tools.add({.picture = held, .home = held->position(), .target = target, .ready = {}, .onTake = {},
               .onArrival = [&] { ++heldArrived; }, .onRelease = {}});
    tools.add({.picture = follower, .home = follower->position(), .target = target, .ready = {}, .onTake = {},
               .onArrival = [&] { ++followerArrived; }, .onRelease = {}},
              {.when = [&](Vec2) { return follow; }, .onFollow = [&] { seenBefore.push_back(follower->position()); }});
    tools.add({.picture = idle, .home = idle->position(), .target = target, .ready = {}, .onTake = {},
               .onArrival = {}, .onRelease = {}},
              {.when = [&](Vec2 p) { return p.x < 0; }, .onFollow = [&] { ++idleMoves; }});

    EXPECT_FALSE(tools.move({200, 200}));  // nothing held, no follower's condition holds
    EXPECT_EQ(follower->position(), (Vec2{300, 300}));
    follow = true;
    EXPECT_TRUE(tools.move({250, 250}));
    EXPECT_EQ(follower->position(), (Vec2{250, 250}));
    ASSERT_EQ(tools.take({100, 100}), &tools.rows()[0]);  // a follower is no obstacle to taking another
    EXPECT_TRUE(tools.move({800, 800}));
    EXPECT_EQ(held->position(), (Vec2{800, 800}));
    EXPECT_EQ(follower->position(), (Vec2{800, 800}));
    EXPECT_EQ(heldArrived, 1);
    EXPECT_EQ(followerArrived, 1);
    EXPECT_FALSE(tools.holding());
    EXPECT_EQ(seenBefore, (std::vector<Vec2>{{300, 300}, {250, 250}}));
    EXPECT_EQ(idle->position(), (Vec2{500, 500}));
    EXPECT_EQ(idleMoves, 0);
}

// A tool taken by another node than the one that follows the finger, which a second touch may take
// once more while it is held.
TEST_F(ShellTest, DragToolsGripAndRetake) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    const auto square = [&](Vec2 at) {
        auto* s = engine::Sprite::createRect(eng, {40, 40});
        s->setPosition(at);
        layer->addChild(s, 1);
        return s;
    };
    auto* picture = square({100, 100});
    auto* grip = square({300, 300});
    for (const bool retake : {false, true}) {
        SCOPED_TRACE(retake ? "taken again" : "taken once");
        picture->setPosition({100, 100});
        int takes = 0, releases = 0;
        DragTools tools;
        tools.add({.picture = picture, .home = {100, 100}, .target = nullptr, .ready = {},
                   .onTake = [&] { ++takes; }, .onArrival = {},
                   .onRelease = [&](const DragTools::Row&) { ++releases; }, .grip = grip, .retake = retake});
        EXPECT_EQ(tools.take({100, 100}), nullptr);  // the picture is not where it is taken
        ASSERT_NE(tools.take({300, 300}), nullptr);
        EXPECT_TRUE(tools.move({400, 400}));
        EXPECT_EQ(picture->position(), (Vec2{400, 400}));  // the picture follows, the grip stays
        EXPECT_EQ(tools.take({300, 300}) != nullptr, retake);
        EXPECT_EQ(tools.take({400, 400}), nullptr);
        EXPECT_EQ(takes, retake ? 2 : 1);
        EXPECT_TRUE(tools.holding());
        tools.release();
        EXPECT_EQ(releases, 1);
        EXPECT_FALSE(tools.holding());
    }
    layer->removeChild(picture);
    layer->removeChild(grip);
}

// A row's own state: a tool that stays held after the finger lifts, its tag showing the hold, going home
// when let go out of sight, kept in its box; and which of two tools lying over each other a touch takes.
TEST_F(ShellTest, DragToolsRowStateStaysHeldTagsAndBounds) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    const auto square = [&](Vec2 at, int z) {
        auto* s = engine::Sprite::createRect(eng, {40, 40});
        s->setPosition(at);
        layer->addChild(s, z);
        return s;
    };
    auto* dish = square({100, 100}, 1);
    auto* other = square({500, 100}, 1);
    auto* mouth = square({800, 800}, 1);
    auto* cover = square({300, 600}, 5);
    int releases = 0, otherReleases = 0;
    DragTools tools;
    tools.add({.picture = dish, .home = {100, 100}, .target = mouth, .ready = {}, .onTake = {}, .onArrival = {},
               .onRelease = [&](const DragTools::Row&) { ++releases; },
               .staysHeld = true, .tagsHold = true, .homeWhenCovered = 0.5});
    tools.add({.picture = other, .home = {500, 100}, .target = nullptr, .ready = {}, .onTake = {}, .onArrival = {},
               .onRelease = [&](const DragTools::Row&) { ++otherReleases; },
               .tagsHold = true, .within = DragTools::Bounds{{400, 50}, {600, 150}}});

    ASSERT_NE(tools.take({100, 100}), nullptr);
    EXPECT_EQ(dish->tag(), thing::kHeld);
    tools.move({200, 300});
    tools.release();  // in sight: it stays where it was left, still held
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(dish->tag(), thing::kHeld);
    EXPECT_TRUE(tools.holding());
    EXPECT_EQ(tools.take({900, 100}), nullptr);  // a touch on nothing keeps the hold
    tools.move({300, 600});  // the next drag, wherever it starts, moves it: under the cover
    EXPECT_EQ(dish->position(), (Vec2{300, 600}));
    tools.release();
    for (int i = 0; i < 40; ++i) eng.frame(1.0 / 60);
    EXPECT_EQ(dish->position(), (Vec2{100, 100})) << "let go out of sight, it goes home";
    EXPECT_TRUE(tools.holding());

    // Another tool taken: the one that stays held is put down where it is, without its onRelease.
    ASSERT_EQ(tools.take({500, 100}), &tools.rows()[1]);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(dish->tag(), thing::kHeld);
    tools.move({900, 900});
    EXPECT_EQ(other->position(), (Vec2{600, 150})) << "kept in its box";
    tools.move({0, 0});
    EXPECT_EQ(other->position(), (Vec2{400, 50}));
    tools.release();  // an ordinary row: the hold ends with the finger
    EXPECT_FALSE(tools.holding());
    EXPECT_EQ(other->tag(), thing::kDone);
    EXPECT_EQ(otherReleases, 1);

    ASSERT_NE(tools.take({100, 100}), nullptr);
    tools.move({800, 800});  // arrives: the hold ends, the tag says done
    EXPECT_FALSE(tools.holding());
    EXPECT_EQ(dish->tag(), thing::kDone);
    EXPECT_EQ(releases, 2);

    // Put down by the level (it closed what the tool is dragged in): no onRelease, the next drag moves
    // nothing.
    ASSERT_NE(tools.take({800, 800}), nullptr);
    tools.putDown();
    EXPECT_FALSE(tools.holding());
    EXPECT_FALSE(tools.move({700, 700}));
    EXPECT_EQ(dish->position(), (Vec2{800, 800}));
    tools.release();
    EXPECT_EQ(releases, 2);

    struct Case {
        const char* what;
        DragTools::Overlap overlap;
        int takesBelow, takesAbove;
        int held;
    };
    const Case cases[] = {
        {"the first row's tool", DragTools::Overlap::takeFirst, 1, 0, 0},
        {"each in turn, the last one kept", DragTools::Overlap::takeEachKeepLast, 1, 1, 1},
    };
    auto* below = square({300, 300}, 2);
    auto* above = square({310, 300}, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int takes[2] = {0, 0};
        DragTools overlapping(c.overlap);
        overlapping.add({.picture = below, .onTake = [&] { ++takes[0]; }});
        overlapping.add({.picture = above, .onTake = [&] { ++takes[1]; }});
        const DragTools::Row* held = overlapping.take({305, 300});
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(int(held - overlapping.rows().data()), c.held);
        EXPECT_EQ(takes[0], c.takesBelow);
        EXPECT_EQ(takes[1], c.takesAbove);
    }
    for (engine::Node* n : {dish, other, mouth, cover, below, above}) layer->removeChild(n);
}

TEST_F(ShellTest, SceneChangeToAnUnbuildableSceneKeepsTheRunningOne) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    engine::Scene* before = eng.stage.runningScene();
    EXPECT_FALSE(layer->changeSceneTo(BrokenLayer::scene(eng)));
    EXPECT_TRUE(logged("BrokenLayer could not be built"));
    EXPECT_FALSE(layer->changeSceneTo("NoSuchScene"));
    eng.frame(1.0 / 60);
    EXPECT_EQ(eng.stage.runningScene(), before);
    EXPECT_TRUE(layer->changeSceneTo("PopUp"));
    eng.frame(1.0 / 60);
    EXPECT_EQ(eng.stage.runningScene()->layerClassName(), "PopUp");
}

TEST_F(ShellTest, CaptureSavesThePhotoSetsTheFlagAndReplacesAnOldPhoto) {
    auto* layer = run<CaptureLayer>(CaptureLayer::scene(eng));
    ASSERT_NE(layer, nullptr);
    const std::string path = GameLayer::photoPath(eng.files, "level3.png");
    EXPECT_EQ(path, (dir / "level3.png").string());

    layer->capture(3);
    eng.reportFinishedWrites(true);  // the photo is written on the engine's writer thread
    EXPECT_TRUE(SelectionScene::flaglevel3);
    EXPECT_FALSE(SelectionScene::flaglevel2 || SelectionScene::flaglevel4);
    EXPECT_FALSE(layer->next->isVisible());
    EXPECT_TRUE(logged("File doest not exist at path......creating it..."));
    EXPECT_FALSE(logged("File alreay exist deleting previous first"));
    auto first = engine::loadImageFile(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 960);
    EXPECT_EQ(first->height, 1280);
    // The background's red fills the picture; the hidden next button is not on it.
    const size_t centre = (640u * 960u + 480u) * 4u;
    EXPECT_EQ(first->rgba[centre], 200);
    const size_t atNext = ((1280u - 998u) * 960u + 864u) * 4u;
    EXPECT_EQ(first->rgba[atNext], 200);

    // A second finish overwrites the photo, without removing the old file first.
    fileEvents.clear();
    logs.clear();
    layer->background->setColor({40, 200, 40});
    layer->capture(3);
    eng.reportFinishedWrites(true);  // the photo is written on the engine's writer thread
    EXPECT_TRUE(logged("File alreay exist deleting previous first"));
    EXPECT_EQ(fileEvents, std::vector<std::string>{"write level3.png"});
    auto second = engine::loadImageFile(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rgba[centre], 40);
    EXPECT_EQ(second->rgba[centre + 1], 200);
}

// Locks, the pulsing icon and the stored value for the progress values that matter.
TEST_F(ShellTest, SelectionOpensLevelsUpToTheProgress) {
    struct Case {
        const char* what;
        std::optional<int> stored;
        int progress;  // what the scene reads and stores
        int pulsing;   // the icon that pulses, 0 for none
    };
    const Case cases[] = {
        {"first use", std::nullopt, 1, 1},
        {"damaged value below 1", -3, 1, 1},
        {"progress 4", 4, 4, 4},
        {"progress 10", 10, 10, 10},
        {"above the last level", 12, 12, 0},
    };
    for (const Case& c : cases) {
        fs::remove(dir / engine::Engine::kSettingsFile);
        eng.settings.open((dir / engine::Engine::kSettingsFile).string());
        if (c.stored) {
            eng.settings.setInt(kLevelKey, *c.stored);
            eng.settings.flush();
        }
        run<SelectionScene>(SelectionScene::scene(eng));
        EXPECT_EQ(eng.settings.getInt(kLevelKey), c.progress) << c.what;
        EXPECT_FALSE(eng.settings.isDirty()) << c.what;

        std::set<int> locked, pulsing;
        for (const auto& child : eng.stage.runningScene()->children().front()->children()) {
            if (child->picturePath() == "selection/lock.png" && child->isVisible()) locked.insert(child->tag());
            if (child->picturePath() == "selection/level-icon.png" && child->runningActionCount() > 0)
                pulsing.insert(child->tag());
        }
        std::set<int> expectLocked;
        for (int i = c.progress + 1; i <= SelectionScene::kLevels; ++i) expectLocked.insert(i);
        EXPECT_EQ(locked, expectLocked) << c.what;
        EXPECT_EQ(pulsing, c.pulsing ? std::set<int>{c.pulsing} : std::set<int>{}) << c.what;
    }
}

#ifdef PEBBLE_TEST_FIRST_SCREENS
// The build's list of each level's first pictures (first-screens.txt): the selection reads the level it
// invites to ahead, within the budget, so the tap that opens it asks for nothing that is not ready;
// levels past the budget are not read.
TEST_F(ShellTest, SelectionReadsTheInvitedLevelsFirstScreenAhead) {
    const auto text = engine::Files::readFile(PEBBLE_TEST_FIRST_SCREENS, std::size_t(1) << 20);
    ASSERT_TRUE(text) << "the build writes " << PEBBLE_TEST_FIRST_SCREENS;
    std::string error;
    auto list = engine::FirstScreens::parse(*text, error);
    ASSERT_TRUE(list) << error;
    for (const LevelRow& row : kLevelRows) EXPECT_FALSE(list->of(row.firstScene).empty()) << row.firstScene;
    eng.firstScreens = std::move(*list);
    const engine::FirstScreens& screens = eng.firstScreens;

    constexpr int kInvited = kLevelCount;
    const std::string level = kLevelRows[kInvited - 1].firstScene;
    const std::string before = kLevelRows[kInvited - 2].firstScene;
    auto inLevel = [&](const std::string& path) {
        for (const auto& q : screens.of(level))
            if (q.path == path) return true;
        return false;
    };
    std::size_t extra = 0;
    for (const auto& p : screens.of(before)) extra += inLevel(p.path) ? 0 : p.bytes();
    ASSERT_GT(screens.bytesOf(level) + extra, first_screens_ahead::kBudgetBytes)
        << "the case needs the level before to be past the budget";
    eng.settings.setInt(kLevelKey, kInvited);
    run<SelectionScene>(SelectionScene::scene(eng));
    // Frame ends ask the worker for more as they take what it read: a frame a read here.
    for (int i = 0; i < 200 && eng.textures.aheadWaiting() > 0; ++i) {
        eng.pictureReader.waitForReads();
        eng.frame(1.0 / 60);
    }
    for (const auto& p : screens.of(level)) EXPECT_TRUE(eng.textures.contains(p.path)) << p.path;
    int readBefore = 0;
    for (const auto& p : screens.of(before)) {
        bool shared = inLevel(p.path);
        for (const auto& q : screens.of("SelectionScene")) shared = shared || q.path == p.path;
        if (!shared && eng.textures.contains(p.path)) ++readBefore;
    }
    EXPECT_EQ(readBefore, 0) << "level " << kInvited - 1 << " is past the budget";

    std::set<std::string> notReady;
    std::vector<std::string> asked;
    eng.textures.recordAsked(&asked);
    engine::Scene* opened = makeScene(eng, level);
    ASSERT_NE(opened, nullptr);
    for (const std::string& path : asked)
        if (!eng.textures.contains(path)) notReady.insert(path);
    eng.stage.replaceScene(opened);
    eng.stage.endFrame();
    eng.frame(1.0 / 60);
    eng.textures.recordAsked(nullptr);
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(notReady, std::set<std::string>{}) << "read as the level opened";
}
#endif

// Writes a window-sized photo file of one colour with a white border, as a finished level would have.
void writePhoto(const std::string& path, unsigned char r) {
    engine::Image img;
    img.width = 960;
    img.height = 1280;
    img.rgba.assign(size_t(img.width) * img.height * 4, 255);
    for (int y = 40; y < img.height - 40; ++y)
        for (int x = 40; x < img.width - 40; ++x) {
            unsigned char* px = &img.rgba[(size_t(y) * img.width + x) * 4];
            px[0] = r;
            px[1] = static_cast<unsigned char>(255 - r);
        }
    ASSERT_TRUE(engine::writePNG(path, img));
}

std::vector<const engine::Node*> photosOf(const engine::Node& layer) {
    std::vector<const engine::Node*> out;
    for (const auto& child : layer.children())
        if (child->picturePath().find("level") != std::string::npos &&
            child->picturePath().find(".png") != std::string::npos)
            out.push_back(child.get());
    return out;
}

TEST_F(ShellTest, PhotoWallShowsThisRunsPhotosAndSkipsUnreadableOnes) {
    writePhoto(GameLayer::photoPath(eng.files, "level1.png"), 250);
    writePhoto(GameLayer::photoPath(eng.files, "level5.png"), 120);
    writePhoto(GameLayer::photoPath(eng.files, "level10.png"), 30);
    writePhoto(GameLayer::photoPath(eng.files, "level2.png"), 60);  // an earlier run's photo: flag not set
    SelectionScene::flaglevel1 = SelectionScene::flaglevel5 = SelectionScene::flaglevel10 = true;
    SelectionScene::flaglevel7 = true;  // flag set, but its file was never written
    SelectionScene::selectedscene = 5;

    auto* wall = run<LastScene>(LastScene::scene(eng));
    ASSERT_NE(wall, nullptr);
    const auto photos = photosOf(*wall);
    ASSERT_EQ(photos.size(), 3u);
    std::set<std::string> shown;
    for (const auto* p : photos) shown.insert(fs::path(p->picturePath()).filename().string());
    EXPECT_EQ(shown, (std::set<std::string>{"level1.png", "level5.png", "level10.png"}));
    EXPECT_TRUE(logged("Photo of level 7 cannot be read (" + GameLayer::photoPath(eng.files, "level7.png") +
                       "); leaving its place empty"));

    for (const auto* p : photos) {
        if (p->picturePath() != GameLayer::photoPath(eng.files, "level5.png")) continue;
        EXPECT_FLOAT_EQ(p->position().x, 0.373239f * 960);
        EXPECT_FLOAT_EQ(p->position().y, 0.549583f * 1280);
        EXPECT_FLOAT_EQ(p->scaleX(), 0.22f);
        EXPECT_FLOAT_EQ(p->scaleY(), 0.29f);
        // Shown from a copy shrunk to that size, the photo keeps its own size on the wall.
        EXPECT_FLOAT_EQ(p->contentSize().w, 960);
        EXPECT_FLOAT_EQ(p->contentSize().h, 1280);
        EXPECT_FLOAT_EQ(p->rotation(), 5);
        EXPECT_EQ(p->zOrder(), 1);
    }
    // The burst marks the photo of the level just played from beside it, level with it on the side that
    // faces the middle of the wall, none of its stars on it; the frame stays hidden.
    engine::Rect level5{};
    for (const auto* p : photos)
        if (p->picturePath() == GameLayer::photoPath(eng.files, "level5.png")) level5 = p->worldBoundingBox();
    for (const auto& child : wall->children()) {
        if (child->picturePath() == "star.plist") {
            const auto& burst = dynamic_cast<const engine::Emitter&>(*child);
            EXPECT_GT(burstReach(burst), 100);
            EXPECT_FALSE(burstTouches(child->position(), burstReach(burst), level5));
            EXPECT_GT(child->position().x, level5.maxX());
            EXPECT_FLOAT_EQ(child->position().y, 0.549583f * 1280);
        }
        if (child->picturePath() == "others/frame.png") {
            EXPECT_FALSE(child->isVisible());
        }
    }
    // The cache lets go of the photos, so the next wall shows a newer file.
    EXPECT_FALSE(eng.textures.contains(GameLayer::photoPath(eng.files, "level5.png")));

    // For looking at: the wall with three photos, half a second in.
    for (int i = 0; i < 30; ++i) eng.frame(1.0 / 60);
    const engine::Image shot = host.capture(eng.stage);
    engine::writePNG("shell-photo-wall.png", shot);
}

TEST_F(ShellTest, PhotoWallZoomsTheFrameWhenAllTenExist) {
    for (int n = 1; n <= SelectionScene::kLevels; ++n) {
        writePhoto(GameLayer::photoPath(eng.files, "level" + std::to_string(n) + ".png"), static_cast<unsigned char>(n * 20));
        *photoFlag(n) = true;
    }
    SelectionScene::selectedscene = 3;
    auto* wall = run<LastScene>(LastScene::scene(eng));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(photosOf(*wall).size(), 10u);
    const engine::Node* frame = nullptr;
    for (const auto& child : wall->children())
        if (child->picturePath() == "others/frame.png") frame = child.get();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    eng.frame(0.6);
    EXPECT_FLOAT_EQ(frame->scale(), 1.0f);
}

TEST_F(ShellTest, PhotoWallBurstStaysAtTheCentreWithoutThePlayedLevelsPhoto) {
    writePhoto(GameLayer::photoPath(eng.files, "level2.png"), 90);
    SelectionScene::flaglevel2 = true;
    SelectionScene::selectedscene = 4;
    auto* wall = run<LastScene>(LastScene::scene(eng));
    ASSERT_NE(wall, nullptr);
    for (const auto& child : wall->children())
        if (child->picturePath() == "star.plist") {
            EXPECT_EQ(child->position(), Vec2(480, 640));
        }
}

}  // namespace
