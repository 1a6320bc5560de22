/*
 * Checks how MotionWatch rates what happened to a scene since it was last drawn: no change, slow
 * motion, or something else. Each table row gets a fresh scene, title and watch; the test records
 * the scene with drawn(), applies the row's change and asks since() for the verdict. Recording
 * must come before the change, or there would be nothing to compare with.
 */
#include "CoreFixture.h"
#include "engine/scene/MotionWatch.h"

namespace coretest {
namespace {

using engine::MotionWatch;
using engine::Node;

// The main menu's title: 720 x 300 at the middle of the screen, its corners 390 points from its centre.
struct WatchCase {
    const char* name;
    int frames;  // since the last drawing
    void (*change)(Node& scene, Node& title);
    MotionWatch::Change expected;
};

// The slow limit applies per frame: 0.4 degrees move a corner 2.72 points in one frame and are too
// fast, while 1.333 degrees move it 9.07 points over four frames, again 2.27 each.
const WatchCase kWatchCases[] = {
    {"nothing changed", 1, [](Node&, Node&) {}, MotionWatch::Change::None},
    // The title's swing, 20 degrees a second: a corner moves 390 * 0.333 degrees = 2.27 points a frame.
    {"the title's swing", 1, [](Node&, Node& t) { t.setRotation(0.333f); }, MotionWatch::Change::Slow},
    {"a swing a little faster than the slow step", 1, [](Node&, Node& t) { t.setRotation(0.4f); },
     MotionWatch::Change::Other},
    {"the swing over four frames", 4, [](Node&, Node& t) { t.setRotation(1.333f); }, MotionWatch::Change::Slow},
    {"a move of 2 points", 1, [](Node&, Node& t) { t.setPosition({482, 640}); }, MotionWatch::Change::Slow},
    {"a fast move", 1, [](Node&, Node& t) { t.setPosition({500, 640}); }, MotionWatch::Change::Other},
    {"a fade", 1, [](Node&, Node& t) { t.setOpacity(200); }, MotionWatch::Change::Other},
    {"hidden", 1, [](Node&, Node& t) { t.setVisible(false); }, MotionWatch::Change::Other},
    {"recoloured", 1, [](Node&, Node& t) { t.setColor({10, 20, 30}); }, MotionWatch::Change::Other},
    {"a node added", 1, [](Node& s, Node&) { s.addChild(Node::create(s.engine())); }, MotionWatch::Change::Other},
    {"a node removed", 1, [](Node&, Node& t) { t.removeFromParent(); }, MotionWatch::Change::Other},
};

TEST_F(CoreTest, MotionWatchTellsSlowMotionFromOtherChanges) {
    for (const WatchCase& c : kWatchCases) {
        SCOPED_TRACE(c.name);
        engine::Scene* scene = runScene();
        Node* title = Node::create(eng);
        title->setContentSize({720, 300});
        title->setAnchorPoint({0.5f, 0.5f});
        title->setPosition({480, 640});
        scene->addChild(title);
        MotionWatch watch;
        watch.drawn(*scene);
        c.change(*scene, *title);
        EXPECT_EQ(watch.since(*scene, c.frames), c.expected);
        // Drawing again makes the changed scene the new reference. The title is not used from here
        // on, as one row has removed it from the scene.
        watch.drawn(*scene);
        EXPECT_EQ(watch.since(*scene, 1), MotionWatch::Change::None) << "drawn as it is now";
    }
}

}  // namespace
}  // namespace coretest
