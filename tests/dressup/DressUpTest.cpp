// The five dress-up levels played on a headless engine with the generated asset pack: a child's taps
// on the tools, and what the scene then shows, plays and stores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Design.h"
#include "app/RunState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/render/Texture.h"
#include "levels/dressup/BabyBirthdayScene.h"
#include "levels/dressup/ReadyForOfficeScene.h"
#include "levels/dressup/ReadyForSchool.h"
#include "levels/dressup/SnowmanScene.h"
#include "levels/dressup/WeddingScene.h"
#include "scenes/SelectionScene.h"

namespace fs = std::filesystem;
using engine::Vec2;

namespace {

constexpr const char* kThankYou = "sounds/Thankyou Child.wav";
constexpr const char* kSparkle = "sounds/sparkle.wav";
constexpr const char* kPack = "sounds/003375944-grabfleshlight-01.mp3";
constexpr int kSecond = 61;  // frames: a 1 s action has surely ended

// Opens a scene's protected parts to the checks.
template <class S>
struct Probe : S {
    using S::body;
    using S::categories;
    using S::happyFace;
    using S::homeButton;
    using S::items;
    using S::nextButton;
    using S::normalFace;
    using S::progress;
    using S::sadFace;
    using S::toolIcons;
};
struct SnowmanProbe : Probe<SnowmanScene> {
    using SnowmanScene::toolButtons;
};
struct SchoolProbe : Probe<ReadyForSchool> {
    using ReadyForSchool::bagCloseButton;
    using ReadyForSchool::bagPanel;
    using ReadyForSchool::looseItems;
    using ReadyForSchool::packedCount;
    using ReadyForSchool::packedItems;
    using ReadyForSchool::wornBagBack;
    using ReadyForSchool::wornBagFront;
};

Vec2 centre(const engine::Node* node) { return node->worldBoundingBox().center(); }
engine::TouchSet touchAt(Vec2 world) { return engine::TouchSet({engine::Touch{0, {}, world, world}}); }

// One running dress-up level seen from outside: tap a tool, read what is shown.
struct Level {
    virtual ~Level() = default;
    virtual engine::Layer* layer() = 0;
    virtual Vec2 tool(std::size_t i) = 0;
    virtual std::string picture(std::size_t k) = 0;
    virtual char face() = 0;  // 'N', 'H', 'S', or '-' when no face is shown
    virtual float bar() = 0;
    virtual bool nextShown() = 0;
};

template <class P>
struct LevelOf : Level {
    explicit LevelOf(P* l) : probe(l) {}
    engine::Layer* layer() override { return probe; }
    Vec2 tool(std::size_t i) override {
        if constexpr (std::is_same_v<P, SnowmanProbe>)
            return centre(probe->toolButtons[i]);
        else
            return centre(probe->toolIcons[i]);
    }
    std::string picture(std::size_t k) override { return probe->items[k] ? probe->items[k]->picturePath() : ""; }
    char face() override {
        std::string shown;
        if (probe->normalFace && probe->normalFace->isVisible()) shown += 'N';
        if (probe->happyFace && probe->happyFace->isVisible()) shown += 'H';
        if (probe->sadFace && probe->sadFace->isVisible()) shown += 'S';
        return shown.size() == 1 ? shown[0] : '-';
    }
    float bar() override { return probe->progress.bar->scaleX(); }
    bool nextShown() override { return probe->nextButton->isVisible(); }
    P* probe;
};

class DressUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unique per process: other build trees may run these tests at the same time.
        dir = fs::path(::testing::TempDir()) /
              ("dressup-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        ASSERT_TRUE(host.open(engine::Host::Mode::Headless, 960, 1280, "dressup test", error)) << error;
        eng.renderer = host.renderer();
        eng.openStorage(PEBBLE_TEST_ASSET_DIR, dir.string());
        eng.audio.setEventSink([this](const engine::AudioEvent& e) {
            if (e.kind == "sound" && e.op == "play") sounds.push_back(e.path);
        });
        engine::setLogToStderr(false);
        runState.reset();  // a fresh run (the snowman keeps its dressing in it)
    }
    void TearDown() override {
        eng.audio.setEventSink({});
        engine::setLogToStderr(true);
        runState.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.frame(1.0 / 60);
    }

    // Runs a new instance of P as the only scene, with the stored progress set, past the tool pops.
    template <class P>
    P* start(int storedLevel) {
        eng.settings.setInt(kLevelKey, storedLevel);
        auto* layer = engine::Layer::create<P>(eng);
        auto* scene = engine::Scene::create(eng);
        scene->addChild(layer);
        if (eng.stage.runningScene())
            eng.stage.replaceScene(scene);
        else
            eng.stage.runWithScene(scene);
        frames(kSecond);
        sounds.clear();
        return layer;
    }

    std::unique_ptr<Level> open(int level, int storedLevel) {
        switch (level) {
            case 3: return std::make_unique<LevelOf<Probe<BabyBirthdayScene>>>(start<Probe<BabyBirthdayScene>>(storedLevel));
            case 4: return std::make_unique<LevelOf<SnowmanProbe>>(start<SnowmanProbe>(storedLevel));
            case 5: return std::make_unique<LevelOf<SchoolProbe>>(start<SchoolProbe>(storedLevel));
            case 8: return std::make_unique<LevelOf<Probe<ReadyForOfficeScene>>>(start<Probe<ReadyForOfficeScene>>(storedLevel));
            case 9: return std::make_unique<LevelOf<Probe<WeddingScene>>>(start<Probe<WeddingScene>>(storedLevel));
        }
        ADD_FAILURE() << "no dress-up level " << level;
        return nullptr;
    }
    std::unique_ptr<Level> open(int level) { return open(level, level); }

    void tap(engine::Layer* layer, Vec2 world) {
        layer->onTouchesBegan(touchAt(world));
        layer->onTouchesEnded(touchAt(world));
        frames(1);
    }
    void tapTool(Level& level, std::size_t i) { tap(level.layer(), level.tool(i)); }

    int played(const std::string& path) const {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
    }
    int storedLevel() { return eng.settings.getInt(kLevelKey); }

    fs::path dir;
    engine::Host host{kDesignSize};  // outlives the engine
    engine::Engine eng{kDesignSize};
    std::vector<std::string> sounds;
};

// --- one tool tapped six times from the first visit ------------------------------------------------

const char* praiseName(char c) {
    switch (c) {
        case 'F': return "sounds/15 - Fabulous.wav";
        case 'W': return "sounds/WOW.wav";
        case 'A': return "sounds/awesome.wav";
    }
    return "";
}

struct CycleCase {
    int level;
    std::size_t tool;
    const char* pictures;  // picture number on show after each of six choices
    const char* faces;     // face after each choice ("" when the level has no faces)
    const char* praise;    // F(abulous), W(ow), A(wesome) per choice ("" when the level praises nothing)
};

// Faces: the threshold (picture T + 1 put on) turns the face sad (normal in level 5), the wrap to
// picture 1 turns it happy. The snowman and level 8's clothes start their counters at 1.
const CycleCase kCycles[] = {
    {3, 0, "123451", "NNNSSH", ""},       {3, 1, "123451", "NNSSSH", ""},       {3, 2, "123451", "NNSSSH", ""},
    {3, 3, "123451", "NNNSSH", ""},       {3, 4, "123451", "NNNSSH", ""},       {4, 0, "234512", "HHSSHH", ""},
    {4, 1, "234512", "HHSSHH", ""},       {4, 2, "234512", "HHSSHH", ""},       {5, 0, "123451", "NNNNNH", "FWAWAF"},
    {5, 1, "123451", "NNNNNH", "FWAWAF"}, {5, 2, "123451", "NNNNNH", "FWAWAF"}, {5, 3, "123451", "NNNNNH", "FWAWAF"},
    {8, 0, "123451", "NNNSSH", "FWAWAF"}, {8, 1, "234512", "NNSSHH", "WAWAFW"}, {8, 2, "123451", "NNNSSH", "FWAWAF"},
    {8, 3, "123451", "NNSSSH", "FWAWAF"}, {8, 4, "123451", "NNNSSH", "FWAWAF"}, {9, 0, "123451", "", "FWAWAF"},
    {9, 1, "123451", "", "FWAWAF"},       {9, 2, "123451", "", "FWAWAF"},       {9, 3, "123451", "", "FWAWAF"},
    {9, 4, "123451", "", "FWAWAF"},
};

TEST_F(DressUpTest, EachToolCyclesItsPicturesWithFaceAndPraise) {
    for (const auto& c : kCycles) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " tool " + std::to_string(c.tool + 1));
        runState.reset();
        auto level = open(c.level);
        const auto* pattern = [&]() -> const char* {
            switch (c.level) {
                case 3: return BabyBirthdayScene::kCategories[c.tool].pattern;
                case 4: return SnowmanScene::kCategories[c.tool].pattern;
                case 5: return ReadyForSchool::kCategories[c.tool].pattern;
                case 8: return ReadyForOfficeScene::kCategories[c.tool].pattern;
                default: return WeddingScene::kCategories[c.tool].pattern;
            }
        }();
        const char startFace = level->face();
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE("choice " + std::to_string(j + 1));
            sounds.clear();
            tapTool(*level, c.tool);
            EXPECT_EQ(level->picture(c.tool), GameLayer::numbered(pattern, c.pictures[j] - '0'));
            EXPECT_EQ(level->face(), c.faces[0] ? c.faces[j] : startFace);
            ASSERT_FALSE(sounds.empty());
            EXPECT_EQ(sounds[0], kSparkle);
            if (c.praise[0]) {
                ASSERT_EQ(sounds.size(), 2u);
                EXPECT_EQ(sounds[1], praiseName(c.praise[j]));
            } else {
                EXPECT_EQ(sounds.size(), 1u);
            }
        }
    }
}

// The face is shared: whichever rule fired last decides.
TEST_F(DressUpTest, LastFaceRuleWinsAcrossTools) {
    auto birthday = open(3);
    for (int i = 0; i < 4; ++i) tapTool(*birthday, BabyBirthdayScene::kCap);  // picture 4: sad
    EXPECT_EQ(birthday->face(), 'S');
    for (int i = 0; i < 6; ++i) tapTool(*birthday, BabyBirthdayScene::kToy1);  // wraps: happy
    EXPECT_EQ(birthday->face(), 'H');
    tapTool(*birthday, BabyBirthdayScene::kCap);  // picture 5: no rule
    EXPECT_EQ(birthday->face(), 'H');

    auto school = open(5);
    for (int i = 0; i < 6; ++i) tapTool(*school, ReadyForSchool::kClothes);
    EXPECT_EQ(school->face(), 'H');
    for (int i = 0; i < 3; ++i) tapTool(*school, ReadyForSchool::kHairCatch);  // picture 3: normal again
    EXPECT_EQ(school->face(), 'N');
}

// --- the bar -----------------------------------------------------------------------------------------

TEST_F(DressUpTest, BarGrowsPerChoiceUpToItsLimit) {
    const struct {
        int level;
        float limit;
    } cases[] = {{3, 0.8f}, {4, 0.7f}, {5, 0.7f}, {8, 0.7f}, {9, 0.7f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        runState.reset();
        auto level = open(c.level);
        EXPECT_FLOAT_EQ(level->bar(), 0.0f);
        for (int n = 1; n <= 10; ++n) {
            tapTool(*level, 0);
            frames(kSecond);
            EXPECT_NEAR(level->bar(), std::min(0.1f * n, c.limit), 1e-4) << "after choice " << n;
        }
        // Quick taps: each growth starts from the bar's momentary scale, so two taps a frame apart
        // end well short of 0.2.
        runState.reset();
        auto quick = open(c.level);
        tapTool(*quick, 0);
        tapTool(*quick, 0);
        frames(kSecond);
        EXPECT_GT(quick->bar(), 0.1f);
        EXPECT_LT(quick->bar(), 0.15f);
    }
}

// --- completion, marker, progress ----------------------------------------------------------------

struct CompletionCase {
    int level;
    std::vector<std::size_t> dressAll;    // the earliest taps that complete the level
    std::vector<std::size_t> others;      // later taps that do not complete again
    std::vector<std::size_t> markerTaps;  // later taps whose last one completes again
};

const CompletionCase kCompletions[] = {
    {3, {0, 1, 2, 3, 4}, {0, 2, 3, 4}, {1}},
    {4, {0, 1, 2}, {}, {0}},  // no marker: every press completes again
    {5, {4, 0, 1, 2, 3}, {0, 1, 2, 3}, {4, 0}},  // the bag tool sets its flag back; the next choice completes
    {8, {0, 1, 2, 3, 4}, {0, 2, 3, 4}, {1}},
    {9, {0, 1, 2, 3, 4}, {0, 1, 3, 4}, {2}},
};

TEST_F(DressUpTest, CompletesOnTheEarliestChoiceAndAgainOnlyThroughTheMarker) {
    for (const auto& c : kCompletions) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        runState.reset();
        auto level = open(c.level);
        for (std::size_t i = 0; i + 1 < c.dressAll.size(); ++i) tapTool(*level, c.dressAll[i]);
        EXPECT_EQ(played(kThankYou), 0);
        EXPECT_FALSE(level->nextShown());
        EXPECT_EQ(storedLevel(), c.level);

        tapTool(*level, c.dressAll.back());
        EXPECT_EQ(played(kThankYou), 1);
        EXPECT_TRUE(level->nextShown());
        EXPECT_EQ(storedLevel(), c.level + 1);
        frames(kSecond);
        EXPECT_FLOAT_EQ(level->bar(), 1.0f);

        for (std::size_t t : c.others) tapTool(*level, t);
        EXPECT_EQ(played(kThankYou), 1) << "a tool other than the marker thanked again";
        for (std::size_t t : c.markerTaps) {
            sounds.clear();
            tapTool(*level, t);
        }
        EXPECT_EQ(played(kThankYou), 1) << "the marker did not complete again";
        EXPECT_EQ(storedLevel(), c.level + 1);
        EXPECT_TRUE(level->nextShown());
    }
}

TEST_F(DressUpTest, SnowmanThanksOnEveryPressOnceDressed) {
    auto level = open(4);
    for (std::size_t t : {0, 1, 2}) tapTool(*level, t);
    sounds.clear();
    for (std::size_t t : {0, 1, 2, 2}) tapTool(*level, t);
    EXPECT_EQ(played(kThankYou), 4);
    EXPECT_EQ(played(kSparkle), 4);  // one per press: the completion adds no second sparkle here
}

TEST_F(DressUpTest, ProgressStepsOnlyFromItsOwnLevel) {
    for (const auto& c : kCompletions) {
        for (int stored : {c.level - 1, c.level, c.level + 1, 10}) {
            SCOPED_TRACE("level " + std::to_string(c.level) + ", stored " + std::to_string(stored));
            runState.reset();
            auto level = open(c.level, stored);
            for (std::size_t t : c.dressAll) tapTool(*level, t);
            EXPECT_EQ(storedLevel(), stored == c.level ? c.level + 1 : stored);
        }
    }
}

// --- the snowman's run-wide state ----------------------------------------------------------------

TEST_F(DressUpTest, SnowmanCarriesOnAfterLeaving) {
    auto first = open(4);
    tapTool(*first, SnowmanScene::kCap);
    tapTool(*first, SnowmanScene::kArm);
    EXPECT_EQ(first->picture(SnowmanScene::kCap), "4 snow man scene/caps/2.png");

    auto second = open(4);  // a new scene: only the starting arms are on show
    EXPECT_EQ(second->picture(SnowmanScene::kArm), "4 snow man scene/hands/1.png");
    EXPECT_EQ(second->picture(SnowmanScene::kCap), "");
    tapTool(*second, SnowmanScene::kMuffler);
    EXPECT_EQ(played(kThankYou), 1);
    EXPECT_EQ(storedLevel(), 5);
    tapTool(*second, SnowmanScene::kCap);
    EXPECT_EQ(second->picture(SnowmanScene::kCap), "4 snow man scene/caps/3.png");
}

// --- the school bag ------------------------------------------------------------------------------

class SchoolBagTest : public DressUpTest {
protected:
    void openSchool() {
        school = start<SchoolProbe>(5);
        level = std::make_unique<LevelOf<SchoolProbe>>(school);
    }
    Vec2 place(std::size_t k) { return school->bagPanel->convertToWorldSpace(ReadyForSchool::kThingPlaces[k].packed); }
    // Finger down on loose thing k, then ten moves to `to`.
    void drag(std::size_t k, Vec2 to) {
        const Vec2 from = centre(school->looseItems[k]);
        school->onTouchesBegan(touchAt(from));
        frames(1);
        for (int i = 1; i <= 10; ++i) {
            school->onTouchesMoved(touchAt(from + (to - from) * (static_cast<float>(i) / 10)));
            frames(1);
        }
        school->onTouchesEnded(touchAt(to));
        frames(1);
    }
    void packAll() {
        for (std::size_t k = 0; k < ReadyForSchool::kThings; ++k) drag(k, place(k));
    }
    bool bagWorn() const { return school->wornBagBack->isVisible() && school->wornBagFront->isVisible(); }

    SchoolProbe* school = nullptr;
    std::unique_ptr<Level> level;
};

TEST_F(SchoolBagTest, OpeningTheBagCountsWithoutPacking) {
    openSchool();
    tapTool(*level, ReadyForSchool::kBag);
    for (std::size_t t : {0, 1, 2}) tapTool(*level, t);
    EXPECT_EQ(played(kThankYou), 0);
    tapTool(*level, 3);
    EXPECT_EQ(played(kThankYou), 1);
    EXPECT_EQ(storedLevel(), 6);
    EXPECT_FALSE(bagWorn());
}

TEST_F(SchoolBagTest, FifthThingFinishesTheBag) {
    for (bool toolsFirst : {true, false}) {
        SCOPED_TRACE(toolsFirst ? "other tools chosen first" : "bag alone");
        openSchool();
        if (toolsFirst)
            for (std::size_t t : {0, 1, 2, 3}) tapTool(*level, t);
        frames(kSecond);
        const float barBefore = level->bar();
        tapTool(*level, ReadyForSchool::kBag);
        sounds.clear();
        packAll();
        frames(kSecond);
        EXPECT_EQ(played(kPack), 5);
        EXPECT_TRUE(bagWorn());
        EXPECT_FALSE(school->bagPanel->isVisible());
        if (toolsFirst) {
            ASSERT_EQ(sounds.size(), 7u);
            EXPECT_EQ(sounds[5], kThankYou);  // the bag thanks before its sparkle
            EXPECT_EQ(sounds[6], kSparkle);
            EXPECT_TRUE(level->nextShown());
            EXPECT_FLOAT_EQ(level->bar(), 1.0f);
            EXPECT_EQ(storedLevel(), 6);
        } else {
            EXPECT_EQ(played(kThankYou), 0);
            EXPECT_FALSE(level->nextShown());
            EXPECT_NEAR(level->bar(), barBefore + 0.2f, 1e-4);
            EXPECT_EQ(storedLevel(), 5);
        }
    }
}

TEST_F(SchoolBagTest, ThingFitsOnlyItsOwnPlace) {
    openSchool();
    tapTool(*level, ReadyForSchool::kBag);
    drag(0, place(1));
    EXPECT_EQ(played(kPack), 0);
    EXPECT_EQ(school->packedCount, 0);
    EXPECT_TRUE(school->looseItems[0]->isVisible());
    EXPECT_FALSE(school->packedItems[1]->isVisible());
    const Vec2 dropped = school->bagPanel->convertToWorldSpace(school->looseItems[0]->position());
    EXPECT_NEAR(dropped.x, place(1).x, 0.01);
    EXPECT_NEAR(dropped.y, place(1).y, 0.01);
}

// The close button's area works while the panel is hidden: after a finished bag it sets the count back,
// so a second packing closes the panel by itself again; without it the count runs on from 100.
TEST_F(SchoolBagTest, CloseAreaResetsTheCountEvenWhileHidden) {
    for (bool closeWhileHidden : {true, false}) {
        SCOPED_TRACE(closeWhileHidden ? "closed while hidden" : "not closed");
        openSchool();
        tapTool(*level, ReadyForSchool::kBag);
        packAll();
        ASSERT_FALSE(school->bagPanel->isVisible());
        if (closeWhileHidden) tap(school, centre(school->bagCloseButton));
        tapTool(*level, ReadyForSchool::kBag);
        packAll();
        EXPECT_EQ(school->bagPanel->isVisible(), !closeWhileHidden);
    }
}

TEST_F(SchoolBagTest, BagToolDuringPackingResetsPlacesButKeepsTheCount) {
    openSchool();
    tapTool(*level, ReadyForSchool::kBag);
    for (std::size_t k : {0, 1, 2}) drag(k, place(k));
    tapTool(*level, ReadyForSchool::kBag);
    for (std::size_t k = 0; k < ReadyForSchool::kThings; ++k) {
        EXPECT_TRUE(school->looseItems[k]->isVisible());
        EXPECT_FALSE(school->packedItems[k]->isVisible());
    }
    drag(3, place(3));
    EXPECT_TRUE(school->bagPanel->isVisible());
    drag(4, place(4));
    EXPECT_FALSE(school->bagPanel->isVisible());
    EXPECT_TRUE(bagWorn());
}

// --- "next", photos and odd touches --------------------------------------------------------------

TEST_F(DressUpTest, OfficePhotoShowsTheWomanLowerAndNoNext) {
    auto* office = start<Probe<ReadyForOfficeScene>>(8);
    LevelOf<Probe<ReadyForOfficeScene>> level(office);
    for (std::size_t t : {0, 1, 2, 3, 4}) tapTool(level, t);
    std::vector<engine::Node*> moved = {office->body};
    for (std::size_t k : {ReadyForOfficeScene::kHair, ReadyForOfficeScene::kClothes, ReadyForOfficeScene::kCoat,
                          ReadyForOfficeScene::kNecklace, ReadyForOfficeScene::kShoes})
        moved.push_back(office->items[k]);
    std::vector<float> before;
    for (auto* n : moved) before.push_back(n->position().y);

    office->onTouchesBegan(touchAt(centre(office->nextButton)));
    eng.reportFinishedWrites(true);  // the photo is written on the engine's writer thread
    for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_FLOAT_EQ(moved[i]->position().y, before[i] - 200);
    EXPECT_FALSE(office->nextButton->isVisible());
    EXPECT_TRUE(fs::exists(dir / "level8.png"));
    EXPECT_TRUE(SelectionScene::flaglevel8);
    frames(1);
    EXPECT_EQ(eng.stage.runningScene()->layerClassName(), "PopUp");
}

TEST_F(DressUpTest, SchoolNextSavesBothPicturesAndSetsTheFlag) {
    auto* school = start<SchoolProbe>(5);
    LevelOf<SchoolProbe> level(school);
    for (std::size_t t : {4, 0, 1, 2, 3}) tapTool(level, t);
    school->onTouchesBegan(touchAt(centre(school->nextButton)));
    eng.reportFinishedWrites(true);
    EXPECT_TRUE(fs::exists(dir / "level5.png"));
    EXPECT_TRUE(fs::exists(dir / "divaDoll.png"));
    EXPECT_TRUE(SelectionScene::flaglevel5);
}

// The bag tool first, then the four others: the level completes with the packing panel open. Neither
// picture shows the panel, and the doll picture (the girl alone, without the background) shows no home
// button either.
TEST_F(DressUpTest, SchoolPicturesShowTheGirlWithoutThePanel) {
    auto* school = start<SchoolProbe>(5);
    LevelOf<SchoolProbe> level(school);
    for (std::size_t t : {4, 0, 1, 2, 3}) tapTool(level, t);
    ASSERT_TRUE(school->bagPanel->isVisible());
    ASSERT_TRUE(level.nextShown());
    school->onTouchesBegan(touchAt(centre(school->nextButton)));
    eng.reportFinishedWrites(true);

    const auto photo = engine::loadImageFile((dir / "level5.png").string());
    const auto doll = engine::loadImageFile((dir / "divaDoll.png").string());
    const auto bg = engine::loadImageFile(std::string(PEBBLE_TEST_ASSET_DIR) + "/6 little girl ready for school/bg.png");
    ASSERT_TRUE(photo && doll && bg);
    ASSERT_EQ(bg->width, 960);
    ASSERT_EQ(bg->height, 1280);
    const auto at = [](const engine::Image& img, Vec2 world, int channel) {
        const auto row = static_cast<std::size_t>(1280 - static_cast<int>(world.y));
        return img.rgba[(row * 960u + static_cast<std::size_t>(world.x)) * 4u + static_cast<std::size_t>(channel)];
    };
    // On the panel, away from the girl and the tool tray: the level photo shows the background there,
    // the doll picture nothing.
    const Vec2 onPanel{250, 250};
    ASSERT_TRUE(school->bagPanel->worldBoundingBox().contains(onPanel));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at(*photo, onPanel, c), at(*bg, onPanel, c)) << "channel " << c;
    EXPECT_EQ(at(*doll, onPanel, 3), 0);
    EXPECT_EQ(at(*doll, centre(school->homeButton), 3), 0) << "the home button is not on the doll picture";
}

// A second touch in the frame in which the scene is already being replaced is not taken: home and then
// "next" in one frame save no photo.
TEST_F(DressUpTest, NoTouchesWhileLeaving) {
    auto* birthday = start<Probe<BabyBirthdayScene>>(3);
    LevelOf<Probe<BabyBirthdayScene>> level(birthday);
    for (std::size_t t : {0, 1, 2, 3, 4}) tapTool(level, t);
    birthday->onTouchesBegan(touchAt(centre(birthday->homeButton)));
    birthday->onTouchesBegan(touchAt(centre(birthday->nextButton)));
    frames(1);
    EXPECT_FALSE(fs::exists(dir / "level3.png"));
    EXPECT_EQ(eng.stage.runningScene()->layerClassName(), "SelectionScene");
}

TEST_F(DressUpTest, EmptyTouchSetsChangeNothing) {
    for (int n : {3, 4, 5, 8, 9}) {
        auto level = open(n);
        level->layer()->onTouchesBegan(engine::TouchSet{});
        level->layer()->onTouchesMoved(engine::TouchSet{});
        level->layer()->onTouchesEnded(engine::TouchSet{});
        frames(1);
        EXPECT_TRUE(sounds.empty());
        EXPECT_FALSE(eng.stage.hasPendingScene());
    }
}

// --- random play ----------------------------------------------------------------------------------

// Random touches inside one level, aimed half of the time at one of its nodes (tools, items, bag
// things, buttons) and otherwise anywhere. When a touch leaves the level (home or "next") a new one
// is opened, as a child coming back would. DRESSUP_MONKEY_EVENTS sets the number of events.
class RandomPlayTest : public DressUpTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomPlayTest, StaysSound) {
    const int n = GetParam();
    const char* env = std::getenv("DRESSUP_MONKEY_EVENTS");
    const int events = env ? std::atoi(env) : 1000;
    std::mt19937 rng(static_cast<unsigned>(n));
    auto level = open(n);
    engine::Node* running = eng.stage.runningScene();
    std::vector<engine::Node*> nodes;
    std::function<void(engine::Node*)> collect = [&](engine::Node* node) {
        nodes.push_back(node);
        for (const auto& child : node->children()) collect(child.get());
    };
    std::uniform_real_distribution<float> ux(0, 960), uy(0, 1280), jitter(-40, 40);
    int reopened = 0;
    for (int e = 0; e < events; ++e) {
        nodes.clear();  // choices replace items, so the tree is read afresh
        collect(level->layer());
        Vec2 p{ux(rng), uy(rng)};
        if (rng() % 2) {
            const Vec2 c = centre(nodes[rng() % nodes.size()]);
            p = {c.x + jitter(rng), c.y + jitter(rng)};
        }
        const auto touches = touchAt(p);
        switch (rng() % 5) {
            case 0:
            case 1: level->layer()->onTouchesBegan(touches); break;
            case 2:
            case 3: level->layer()->onTouchesMoved(touches); break;
            default: level->layer()->onTouchesEnded(touches); break;
        }
        frames(1 + static_cast<int>(rng() % 3));
        if (eng.stage.runningScene() != running) {
            ++reopened;
            level = open(n, n);
            running = eng.stage.runningScene();
        }
    }
    RecordProperty("reopened", reopened);
}

INSTANTIATE_TEST_SUITE_P(Levels, RandomPlayTest, ::testing::Values(3, 4, 5, 8, 9));

}  // namespace
