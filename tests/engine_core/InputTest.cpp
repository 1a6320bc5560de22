#include "CoreFixture.h"
#include "engine/input/Menu.h"
#include "engine/platform/Application.h"

namespace coretest {
namespace {

using namespace engine;

// A layer that writes every touch phase and back key it gets into a shared journal.
class TouchLayer : public Layer {
public:
    TouchLayer(std::vector<std::string>* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void onTouchesBegan(const TouchSet& t) override { note("began", t); }
    void onTouchesMoved(const TouchSet& t) override { note("moved", t); }
    void onTouchesEnded(const TouchSet& t) override { note("ended", t); }
    void onTouchesCancelled(const TouchSet& t) override {
        note("cancelled", t);
        if (const Touch* any = t.any()) lastCancelled = any->world;
    }
    void onBackKey() override { journal_->push_back(name_ + " back"); }
    Vec2 lastPrevious{}, lastWorld{}, lastCancelled{};
    std::function<void()> onBegan;

private:
    void note(const char* phase, const TouchSet& t) {
        journal_->push_back(name_ + " " + phase);
        if (const Touch* any = t.any()) {
            lastPrevious = any->previousWorld;
            lastWorld = any->world;
        }
        if (onBegan && std::string(phase) == "began") onBegan();
    }
    std::vector<std::string>* journal_;
    std::string name_;
};

class InputTest : public CoreTest {
protected:
    InputTest() { scene = runScene(); }
    TouchLayer* addLayer(const std::string& name, int z, bool touch, bool keys = false) {
        auto* l = Node::make<TouchLayer>(eng, &journal, name);
        l->init();
        l->setTouchEnabled(touch);
        l->setKeypadEnabled(keys);
        scene->addChild(l, z);
        return l;
    }
    // A touch phase at a world point (the stage takes view pixels, origin top-left).
    void touch(TouchPhase phase, Vec2 world, int id = 1) {
        eng.stage.dispatchTouches(phase, {{id, eng.stage.worldToView(world)}});
    }
    Scene* scene = nullptr;
};

TEST_F(InputTest, ViewPixelsStretchOntoWorldPointsPerAxis) {
    struct Case { Size frame; Vec2 view, world; };
    const Case cases[] = {
        {{960, 1280}, {0, 0}, {0, 1280}},
        {{480, 640}, {240, 320}, {480, 640}},
        {{960, 640}, {960, 0}, {960, 1280}},
        {{480, 1280}, {120, 1280}, {240, 0}},
    };
    for (const auto& c : cases) {
        eng.stage.setFrameSize(c.frame);
        EXPECT_EQ(eng.stage.viewToWorld(c.view), c.world);
        EXPECT_EQ(eng.stage.worldToView(c.world), c.view);
    }
}

TEST_F(InputTest, LayersGetTouchesTopmostFirstAndKeepEveryPhaseOfTheirTouch) {
    addLayer("bottom", 0, true);
    TouchLayer* top = addLayer("top", 5, true);
    TouchLayer* late = addLayer("late", 9, false);
    addLayer("deaf", 3, false);
    touch(TouchPhase::Began, {100, 100});
    // Switching touch on mid-touch brings nothing of this touch; switching it off keeps the rest coming.
    late->setTouchEnabled(true);
    top->setTouchEnabled(false);
    touch(TouchPhase::Moved, {120, 130});
    touch(TouchPhase::Ended, {120, 130});
    touch(TouchPhase::Moved, {1, 1});  // after the end: nobody
    EXPECT_EQ(journal, (std::vector<std::string>{"top began", "bottom began", "top moved", "bottom moved",
                                                  "top ended", "bottom ended"}));
    EXPECT_EQ(top->lastPrevious, (Vec2{120, 130}));
}

// Every front end hands the stage view pixels that may lie off the picture (a finger sliding onto a bar
// beside it, a mouse past the window's edge); the scene sees only points on it.
TEST_F(InputTest, ScenesSeeOnlyPointsOnThePicture) {
    TouchLayer* l = addLayer("l", 0, true);
    eng.stage.setFrameSize({480, 640});  // half the design size: one view pixel is two points
    struct Case {
        const char* name;
        Vec2 began, moved;  // view pixels
        bool seen;
        Vec2 movedWorld;
    };
    const Case cases[] = {
        {"a drag past the left edge goes on along it", {100, 100}, {-50, 100}, true, {0, 1080}},
        {"past the top", {100, 100}, {120, -300}, true, {240, 1280}},
        {"past the bottom right corner: in the corner", {100, 100}, {900, 800}, true, {960, 0}},
        {"the picture's own edge is on it", {480, 640}, {480, 640}, true, {960, 0}},
        {"a touch that begins on a bar beside the picture goes nowhere", {-5, 100}, {100, 100}, false, {}},
        {"one that begins below the picture", {100, 641}, {100, 100}, false, {}},
    };
    for (const Case& c : cases) {
        journal.clear();
        eng.stage.dispatchTouches(TouchPhase::Began, {{7, c.began}});
        eng.stage.dispatchTouches(TouchPhase::Moved, {{7, c.moved}});
        if (c.seen) {
            EXPECT_EQ(l->lastWorld, c.movedWorld) << c.name;
        }
        eng.stage.dispatchTouches(TouchPhase::Ended, {{7, c.moved}});
        EXPECT_EQ(journal.size(), c.seen ? 3u : 0u) << c.name;
        if (c.seen) {
            EXPECT_EQ(l->lastWorld, c.movedWorld) << c.name << " (its end)";
        }
    }
}

TEST_F(InputTest, MovedCarriesThePreviousPointAndEmptySetsAreIgnored) {
    TouchLayer* l = addLayer("l", 0, true);
    eng.stage.dispatchTouches(TouchPhase::Began, {});
    EXPECT_TRUE(journal.empty());
    touch(TouchPhase::Began, {10, 20});
    touch(TouchPhase::Moved, {30, 40});
    EXPECT_EQ(l->lastPrevious, (Vec2{10, 20}));
}

TEST_F(InputTest, ReplacingTheSceneInAHandlerLetsTheOtherLayersFinishTheirTurn) {
    TouchLayer* top = addLayer("top", 1, true);
    addLayer("bottom", 0, true);
    top->onBegan = [this] { eng.stage.replaceScene(Scene::create(eng)); };
    touch(TouchPhase::Began, {1, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"top began", "bottom began"}));
    frames(1);
    touch(TouchPhase::Ended, {1, 1});  // the new scene took over: the old layers hear nothing more
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(InputTest, BackKeyGoesToKeypadLayersOfTheRunningSceneOnly) {
    addLayer("keys", 0, false, true);
    addLayer("nokeys", 1, false, false);
    auto* offStage = Node::make<TouchLayer>(eng, &journal, "offstage");
    offStage->setKeypadEnabled(true);
    Ref<Scene> held(Scene::create(eng));
    held->addChild(offStage);
    eng.stage.dispatchBackKey();
    EXPECT_EQ(journal, (std::vector<std::string>{"keys back"}));
}

class MenuTest : public InputTest {
protected:
    MenuTest() {
        layer = addLayer("layer", 0, true);
        item = MenuItem::create(eng, "menu/normal.png", "menu/pressed.png", [this](MenuItem*) { ++fired; });
        item->setPosition(200, 300);
        menu = Menu::create(eng, {item});
        menu->setPosition(0, 0);
        layer->addChild(menu);
    }

public:  // the case table below reaches these through a reference
    TouchLayer* layer = nullptr;
    MenuItem* item = nullptr;
    Menu* menu = nullptr;
    int fired = 0;
    const Vec2 inside{210, 310}, outside{600, 900};
};

TEST_F(MenuTest, HeldItemShowsSelectedAndFiresOnReleaseInside) {
    touch(TouchPhase::Began, inside);
    EXPECT_TRUE(item->isSelected());
    touch(TouchPhase::Moved, outside);
    EXPECT_FALSE(item->isSelected());
    touch(TouchPhase::Moved, inside);
    EXPECT_TRUE(item->isSelected());
    touch(TouchPhase::Ended, inside);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(journal.empty());  // the menu claimed the touch: the layer saw none of it
}

TEST_F(MenuTest, ReleaseOutsideOrCancelDoesNotFire) {
    touch(TouchPhase::Began, inside);
    touch(TouchPhase::Ended, outside);
    touch(TouchPhase::Began, inside, 2);
    touch(TouchPhase::Cancelled, inside, 2);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(item->isSelected());
}

TEST_F(MenuTest, TouchesTheMenuDoesNotClaimGoToTheLayer) {
    struct Case { const char* name; std::function<void(MenuTest&)> setup; Vec2 at; };
    const Case cases[] = {
        {"outside every item", [](MenuTest&) {}, outside},
        {"disabled item", [](MenuTest& t) { t.item->setEnabled(false); }, inside},
        {"disabled menu", [](MenuTest& t) { t.menu->setEnabled(false); }, inside},
        {"hidden menu", [](MenuTest& t) { t.menu->setVisible(false); }, inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        c.setup(*this);
        touch(TouchPhase::Began, c.at);
        touch(TouchPhase::Ended, c.at);
        EXPECT_EQ(journal, (std::vector<std::string>{"layer began", "layer ended"}));
        EXPECT_EQ(fired, 0);
        item->setEnabled(true);
        menu->setEnabled(true);
        menu->setVisible(true);
    }
}

// The release of a touch can be lost (the app was in the background when the finger lifted). A new
// down with the same id cancels the old touch first, wherever it went, so nothing waits for it for good.
TEST_F(MenuTest, ADownForALiveIdCancelsTheOldTouchFirst) {
    touch(TouchPhase::Began, inside);             // the menu holds id 1...
    touch(TouchPhase::Began, inside);             // ...whose release never came
    EXPECT_TRUE(item->isSelected());
    touch(TouchPhase::Ended, inside);
    EXPECT_EQ(fired, 1) << "the menu took the new touch";
    EXPECT_TRUE(journal.empty());

    touch(TouchPhase::Began, outside, 2);         // the layer holds id 2...
    touch(TouchPhase::Moved, {650, 950}, 2);
    touch(TouchPhase::Began, inside, 2);          // ...and the menu takes its next down
    EXPECT_EQ(journal, (std::vector<std::string>{"layer began", "layer moved", "layer cancelled"}));
    EXPECT_EQ(layer->lastCancelled, (Vec2{650, 950})) << "cancelled where the old touch was last";
    touch(TouchPhase::Ended, inside, 2);
    EXPECT_EQ(fired, 2);

    journal.clear();
    touch(TouchPhase::Began, inside, 3);          // the menu holds id 3...
    touch(TouchPhase::Began, outside, 3);         // ...the next down of id 3 goes to the layer
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(journal, (std::vector<std::string>{"layer began"}));
    touch(TouchPhase::Ended, outside, 3);
    touch(TouchPhase::Began, inside, 4);          // and the menu is free for the next finger
    touch(TouchPhase::Ended, inside, 4);
    EXPECT_EQ(fired, 3);
}

TEST_F(MenuTest, CancellingEveryTouchFreesMenusAndLayers) {
    touch(TouchPhase::Began, inside, 1);
    touch(TouchPhase::Began, outside, 2);
    eng.stage.cancelAllTouches();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(journal, (std::vector<std::string>{"layer began", "layer cancelled"}));
    // Their ends arrive later (or never): nobody hears them.
    touch(TouchPhase::Ended, inside, 1);
    touch(TouchPhase::Ended, outside, 2);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(journal.size(), 2u);
    eng.stage.cancelAllTouches();                 // nothing live: nothing happens
    EXPECT_EQ(journal.size(), 2u);
    touch(TouchPhase::Began, inside, 1);
    touch(TouchPhase::Ended, inside, 1);
    EXPECT_EQ(fired, 1);
}

// Writes its hooks into the journal.
class JournalApp : public Application {
public:
    JournalApp(engine::Engine& eng, std::vector<std::string>* journal) : Application(eng), journal_(journal) {}
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { journal_->push_back("app background"); }
    void applicationWillEnterForeground() override { journal_->push_back("app foreground"); }

private:
    std::vector<std::string>* journal_;
};

TEST_F(MenuTest, GoingToTheBackgroundCancelsLiveTouchesBeforeTheHook) {
    JournalApp app(eng, &journal);
    touch(TouchPhase::Began, inside, 1);
    touch(TouchPhase::Began, outside, 2);
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(journal, (std::vector<std::string>{"layer began", "layer cancelled", "app background", "app foreground"}));
    EXPECT_FALSE(item->isSelected());
    touch(TouchPhase::Began, inside, 5);
    touch(TouchPhase::Ended, inside, 5);
    EXPECT_EQ(fired, 1);
}

TEST_F(MenuTest, ItemIsAsBigAsItsPictureAndNamesIt) {
    // The test pictures don't exist: the item takes the placeholder's size and the path is logged.
    EXPECT_EQ(item->contentSize(), Sprite::kPlaceholderSize);
    EXPECT_EQ(item->picturePath(), "menu/normal.png");
    EXPECT_TRUE(logged("menu/normal.png"));
    const auto nodes = eng.stage.touchableNodes();
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), item), nodes.end());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), layer), nodes.end());
}

}  // namespace
}  // namespace coretest
