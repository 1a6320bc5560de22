// The baby care levels under random play. Each visit to a scene first plays a random number of its
// steps as a child would (so the random play starts at every stage), then goes on with random touches,
// drags, the back key and the home button until the scene is left; then the scene is entered again.
// What must hold at every moment is checked as it goes. Run under the sanitizer build it also shows the
// scenes free of memory and undefined-behaviour faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/Design.h"
#include "shell/SceneTable.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "levels/care/CareCommon.h"

namespace fs = std::filesystem;
using engine::Node;
using engine::TouchPhase;
using engine::Vec2;

namespace {

constexpr int kEvents = 100000;
constexpr double kFrame = 1.0 / 60;
constexpr Vec2 kHome{864, 1152};

// One finger stroke of a scene's solution: down at `from`, `moves` moves (along the line, or scrubbing
// around `to`), optionally held still for `holdFrames` and moved once more, up at `to`, then a wait.
struct Stroke {
    Vec2 from, to;
    int moves;
    bool scrub;
    int holdFrames;
    int waitFrames;
};

struct MonkeyCase {
    const char* scene;
    int startLevel;
    int highestLevel;               // what finishing the scene may store
    std::vector<Stroke> solution;   // the scene's steps; all of them finish it
    std::vector<Vec2> targets;      // where the random drags often go (drop boxes have no picture)
};

// Level 1: shampoo, sponge (100 foam), rinse, soap (200 foam), rinse, duck; then the next button shows.
const MonkeyCase kSpa{
    "BabySpaScene", 1, 2,
    {{{148.5f, 1113.4f}, {528, 1113}, 10, false, 0, 40},
     {{148.5f, 494.7f}, {528, 1113}, 110, true, 0, 40},
     {{148.5f, 700}, {528, 1150}, 1, false, 110, 30},
     {{148.5f, 906.7f}, {536, 667}, 210, true, 0, 40},
     {{148.5f, 700}, {541, 725}, 1, false, 110, 30},
     {{148.5f, 280}, {823, 595}, 10, false, 0, 240}},
    {{528, 1113}, {536, 667}, {823, 595}, {533, 1170}, {540, 725}}};

// Level 2, feeding: apple, banana, strawberry, cherry, bottle (the juice would leave the scene).
const MonkeyCase kFeeding{
    "BabyCareScene", 2, 2,
    {{{278.8f, 372}, {540, 600}, 10, false, 0, 140},
     {{508.2f, 375.2f}, {540, 600}, 10, false, 0, 140},
     {{672.8f, 350.8f}, {560, 600}, 10, false, 0, 140},
     {{580.4f, 320.3f}, {560, 600}, 10, false, 0, 140},
     {{300, 1000}, {560, 600}, 10, false, 0, 140}},
    {{558, 608}}};

// Level 2, toys 1 to 5 to the spot right of the baby; then the next button shows.
const MonkeyCase kToys{
    "BabyCareScene2", 2, 3,
    {{{834.6f, 373.9f}, {834, 528}, 10, false, 0, 200},
     {{679, 373.9f}, {834, 528}, 10, false, 0, 200},
     {{230.8f, 373.9f}, {834, 528}, 10, false, 0, 200},
     {{464.6f, 373.9f}, {834, 528}, 10, false, 0, 200},
     {{64.4f, 425}, {834, 528}, 10, false, 0, 240}},
    {{834, 528}}};

// Test names and failure messages show the scene, not the bytes of the case.
void PrintTo(const MonkeyCase& c, std::ostream* os) { *os << c.scene << " from progress " << c.startLevel; }

void countPictures(const Node* n, std::map<std::pair<std::string, int>, int>& out) {
    if (!n->picturePath().empty()) ++out[{n->picturePath(), n->zOrder()}];
    for (const auto& c : n->children()) countPictures(c.get(), out);
}

void visiblePictures(Node* n, std::vector<Node*>& out) {
    if (!n->isVisible()) return;
    if (!n->picturePath().empty()) out.push_back(n);
    for (const auto& c : n->children()) visiblePictures(c.get(), out);
}

// A headless engine on the generated asset pack, with a scratch data dir.
class CareScenes : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("care-" + std::to_string(::getpid()) + "-" + std::to_string(std::hash<std::string>{}(
                             ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        ASSERT_TRUE(host.open(engine::Host::Mode::Headless, 960, 1280, "care test", error)) << error;
        eng.renderer = host.renderer();
        eng.openStorage(PEBBLE_TEST_ASSET_DIR, dir.string());
        engine::setLogToStderr(false);
    }
    void TearDown() override { engine::setLogToStderr(true); }

    void enter(const char* scene) {
        eng.stage.replaceScene(makeScene(eng, scene));
        eng.stage.endFrame();
    }
    std::string running() const {
        auto* s = eng.stage.runningScene();
        return s ? s->layerClassName() : std::string();
    }
    void touch(TouchPhase phase, Vec2 world) { eng.stage.dispatchTouches(phase, {{0, eng.stage.worldToView(world)}}); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.frame(kFrame);
    }
    void play(const Stroke& s) {
        touch(TouchPhase::Began, s.from);
        frames(1);
        for (int i = 1; i <= s.moves; ++i) {
            const float wiggle = (i % 4 - 1.5f) * 12;
            touch(TouchPhase::Moved, s.scrub ? s.to + Vec2{wiggle, -wiggle / 2} : s.from + (s.to - s.from) * (float(i) / s.moves));
            frames(1);
        }
        if (s.holdFrames > 0) {
            frames(s.holdFrames);
            touch(TouchPhase::Moved, s.to + Vec2{1, 0});
            frames(1);
        }
        touch(TouchPhase::Ended, s.to);
        frames(1 + s.waitFrames);
    }

    // A point on a random visible picture, most often a small one (tools, foods, toys), the home button
    // left out (leaving has its own odds); or anywhere else on the screen.
    Vec2 aim(std::mt19937& rng) {
        std::uniform_real_distribution<float> unit(0, 1);
        std::vector<Node*> pictures;
        if (auto* s = eng.stage.runningScene()) visiblePictures(s, pictures);
        std::erase_if(pictures, [](const Node* n) { return n->picturePath() == "others/home.png"; });
        if (unit(rng) < 0.6f) {
            std::vector<Node*> small = pictures;
            std::erase_if(small, [](const Node* n) {
                const auto box = n->worldBoundingBox();
                return box.w > 250 || box.h > 250;
            });
            if (!small.empty()) pictures = small;
        }
        if (!pictures.empty() && unit(rng) < 0.8f) {
            const auto box = pictures[std::uniform_int_distribution<size_t>(0, pictures.size() - 1)(rng)]
                                 ->worldBoundingBox();
            if (box.w > 0 && box.h > 0 && box.w < 1e5f && box.h < 1e5f)
                return {box.x + unit(rng) * box.w, box.y + unit(rng) * box.h};
        }
        Vec2 p;
        do p = {unit(rng) * 960, unit(rng) * 1280};
        while (p.x > 800 && p.y > 1090);  // clear of the home button
        return p;
    }

    Node* findPicture(const std::string& path) const {
        std::vector<Node*> all;
        visiblePictures(eng.stage.runningScene(), all);
        for (Node* n : all)
            if (n->picturePath() == path) return n;
        return nullptr;
    }

    fs::path dir;
    engine::Host host{kDesignSize};  // outlives the engine
    engine::Engine eng{kDesignSize};
};

class CareMonkey : public CareScenes, public ::testing::WithParamInterface<MonkeyCase> {};

// The hand guide is paused while the child scrubs; the guide of the next step must move again.
TEST_F(CareScenes, HandGuideMovesAgainAfterAScrub) {
    eng.settings.setInt("level", 1);
    enter("BabySpaScene");
    for (size_t scrub : {size_t(1), size_t(3)}) {  // the sponge, then the soap
        for (size_t k = scrub == 1 ? 0 : 2; k <= scrub; ++k) play(kSpa.solution[k]);
        frames(20);
        const Node* guide = findPicture("handGuid.png");
        ASSERT_NE(guide, nullptr) << "after stroke " << scrub;
        EXPECT_FLOAT_EQ(guide->rotation(), -15) << "after stroke " << scrub;
    }
}

// The shower over the head's foam: a rinsed sprite vanishes at once, leaves its list 1.7 s later, and
// the rinse ends only on the first drag event that finds the list empty.
// A child rinses until no foam shows and has finished: the drag that washes off the last visible foam
// ends the rinse (the rinsed sprites leave their list only after their fade, 1.7 s later).
TEST_F(CareScenes, RinseEndsWithTheLastFoamThatShows) {
    eng.settings.setInt("level", 1);
    enter("BabySpaScene");
    play(kSpa.solution[0]);
    play(kSpa.solution[1]);
    const auto foamShowing = [this] {
        int n = 0;
        std::vector<Node*> all;
        visiblePictures(eng.stage.runningScene(), all);
        for (const Node* f : all) n += f->picturePath() == "3 baby spa scene/shampoo.png" && f->opacity() > 0;
        return n;
    };
    ASSERT_EQ(foamShowing(), 100);

    touch(TouchPhase::Began, {148.5f, 700});
    frames(1);
    const Node* shower = findPicture("3 baby spa scene/shower.png");
    ASSERT_NE(shower, nullptr);
    touch(TouchPhase::Moved, {528, 300});
    frames(1);
    EXPECT_EQ(foamShowing(), 100);
    EXPECT_EQ(shower->tag(), 1) << "spraying the water beside the baby rinses nothing";
    touch(TouchPhase::Moved, {528, 1150});
    frames(1);
    EXPECT_EQ(foamShowing(), 0) << "rinsed foam vanishes at once";
    EXPECT_EQ(shower->tag(), 0) << "the drag that takes the last foam ends the rinse";
    touch(TouchPhase::Ended, {528, 1150});
    frames(30);
    EXPECT_EQ(findPicture("3 baby spa scene/shower.png"), nullptr) << "the shower is back on the shelf";
}

TEST_P(CareMonkey, RandomPlayAtEveryStageKeepsTheLevelSound) {
    const MonkeyCase& c = GetParam();
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> percent(0, 99);
    int events = 0, visits = 0, finished = 0;

    while (events < kEvents) {
        // A fresh visit: the progress as it was before the level, then some of the level's steps.
        eng.settings.setInt("level", c.startLevel);
        enter(c.scene);
        ASSERT_EQ(running(), c.scene);
        ++visits;
        const size_t steps = std::uniform_int_distribution<size_t>(0, c.solution.size())(rng);
        for (size_t k = 0; k < steps; ++k) {
            play(c.solution[k]);
            events += c.solution[k].moves + 2;
        }
        ASSERT_EQ(running(), c.scene) << "after " << steps << " steps";
        if (steps == c.solution.size()) {
            // The whole solution finishes the level (the feeding scene leaves the progress alone).
            EXPECT_EQ(eng.settings.getInt("level"), c.highestLevel) << c.scene;
            ++finished;
        }

        bool touching = false;
        Vec2 last{}, goal{};
        while (events < kEvents && running() == c.scene) {
            ++events;
            // Like a child: touch something, drag it towards something else (or wiggle), let go. Now and
            // then the back key or the home button.
            const int kind = percent(rng);
            if (kind == 0 && percent(rng) < 2) {
                eng.stage.dispatchBackKey();
            } else if (kind == 1 && percent(rng) < 2) {
                touch(TouchPhase::Began, kHome);
                touch(TouchPhase::Ended, kHome);
                touching = false;
            } else if (!touching) {
                last = aim(rng);
                goal = percent(rng) < 60 ? c.targets[std::uniform_int_distribution<size_t>(0, c.targets.size() - 1)(rng)]
                                         : aim(rng);
                touch(TouchPhase::Began, last);
                touching = true;
            } else if (kind < 95) {
                std::uniform_real_distribution<float> jitter(-40, 40);
                const Vec2 toGoal = goal - last;
                const float len = toGoal.length();
                const Vec2 stride = len > 50 ? toGoal * (50 / len) : toGoal;
                last = {std::clamp(last.x + stride.x + jitter(rng), 0.0f, 960.0f),
                        std::clamp(last.y + stride.y + jitter(rng), 0.0f, 1280.0f)};
                touch(TouchPhase::Moved, last);
            } else {
                touch(TouchPhase::Ended, last);
                touching = false;
            }
            frames(1 + (percent(rng) < 10 ? percent(rng) % 30 : 0));

            const int level = eng.settings.getInt("level");
            ASSERT_TRUE(level == c.startLevel || level == c.highestLevel) << "event " << events << ": level " << level;
            if (events % 200 == 0 && running() == "BabySpaScene") {
                // A scrub step ends at once on its 100th (head) or 200th (body) foam sprite.
                std::map<std::pair<std::string, int>, int> pictures;
                countPictures(eng.stage.runningScene(), pictures);
                ASSERT_LE((pictures[{"3 baby spa scene/shampoo.png", 8}]), 100) << "event " << events;
                ASSERT_LE((pictures[{"3 baby spa scene/shampoo.png", 2}]), 200) << "event " << events;
            }
        }
        if (touching) touch(TouchPhase::Ended, last);
        frames(1);
    }
    EXPECT_GT(visits, 10);
    EXPECT_GT(finished, 0);
}

// A replay of a level already finished (progress beyond it) leaves the progress where it is.
MonkeyCase replay(MonkeyCase c, int progress) {
    c.startLevel = c.highestLevel = progress;
    return c;
}

INSTANTIATE_TEST_SUITE_P(Scenes, CareMonkey,
                         ::testing::Values(kSpa, kFeeding, kToys, replay(kSpa, 5), replay(kToys, 4)),
                         [](const auto& info) {
                             return std::string(info.param.scene) + "_progress" +
                                    std::to_string(info.param.startLevel);
                         });

// The praise: lrand48 values spread evenly over [0, 2^31) pick "Yummy" twice as often as each other word.
TEST(CarePraise, YummyComesTwiceAsOften) {
    std::map<std::string, int> counts;
    constexpr long kSteps = 100000;
    for (long k = 0; k < kSteps; ++k) counts[care::praiseSoundFor(k * (2147483648L / kSteps))]++;
    ASSERT_EQ(counts.size(), 4u);
    for (const char* other : {"sounds/delicious.wav", "sounds/Sweet.wav", "sounds/Tasty.wav"}) {
        EXPECT_NEAR(counts[other], kSteps / 5, kSteps / 100) << other;
    }
    EXPECT_NEAR(counts["sounds/Yummy.wav"], 2 * kSteps / 5, kSteps / 100);
    // The ends of the range.
    EXPECT_STREQ(care::praiseSoundFor(0), "sounds/delicious.wav");
    EXPECT_STREQ(care::praiseSoundFor(2147483647L), "sounds/Yummy.wav");
}

}  // namespace
