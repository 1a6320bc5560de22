#include "CoreFixture.h"
#include "engine/scene/MotionWatch.h"

namespace coretest {
namespace {

using engine::MotionWatch;
using engine::Node;

// A 400 x 100 title at the middle of the screen, as the main menu has it.
struct WatchCase {
    const char* name;
    int frames;            // since the last drawing
    float pixelsPerPoint;  // the window's scale
    void (*change)(Node& scene, Node& title);
    MotionWatch::Change expected;
};

const WatchCase kWatchCases[] = {
    {"nothing changed", 1, 1, [](Node&, Node&) {}, MotionWatch::Change::None},
    // A corner 206 points from the centre moves 206 * 0.3 degrees = 1.08 points.
    {"a gentle swing", 1, 1, [](Node&, Node& t) { t.setRotation(0.3f); }, MotionWatch::Change::Slow},
    {"the same swing on a screen twice as large", 1, 2, [](Node&, Node& t) { t.setRotation(0.3f); },
     MotionWatch::Change::Other},
    {"a swing over four frames", 4, 1, [](Node&, Node& t) { t.setRotation(1.2f); }, MotionWatch::Change::Slow},
    {"a fast move", 1, 1, [](Node&, Node& t) { t.setPosition({500, 640}); }, MotionWatch::Change::Other},
    {"a fade", 1, 1, [](Node&, Node& t) { t.setOpacity(200); }, MotionWatch::Change::Other},
    {"hidden", 1, 1, [](Node&, Node& t) { t.setVisible(false); }, MotionWatch::Change::Other},
    {"recoloured", 1, 1, [](Node&, Node& t) { t.setColor({10, 20, 30}); }, MotionWatch::Change::Other},
    {"a node added", 1, 1, [](Node& s, Node&) { s.addChild(Node::create()); }, MotionWatch::Change::Other},
    {"a node removed", 1, 1, [](Node&, Node& t) { t.removeFromParent(); }, MotionWatch::Change::Other},
};

TEST_F(CoreTest, MotionWatchTellsSlowMotionFromOtherChanges) {
    for (const WatchCase& c : kWatchCases) {
        SCOPED_TRACE(c.name);
        engine::Scene* scene = runScene();
        Node* title = Node::create();
        title->setContentSize({400, 100});
        title->setAnchorPoint({0.5f, 0.5f});
        title->setPosition({480, 640});
        scene->addChild(title);
        MotionWatch watch;
        watch.drawn(*scene);
        c.change(*scene, *title);
        EXPECT_EQ(watch.since(*scene, c.frames, c.pixelsPerPoint), c.expected);
        watch.drawn(*scene);
        EXPECT_EQ(watch.since(*scene, 1, c.pixelsPerPoint), MotionWatch::Change::None) << "drawn as it is now";
    }
}

}  // namespace
}  // namespace coretest
