/*
 * Sprites are checked for what they show when a picture or frame is missing, and for how a frame
 * animation steps through an atlas. The fixture writes a small frame description into a temporary
 * directory, points the engine at it, loads the frames and starts a scene. Tests then step frames
 * of 1/60 s and read picturePath, so timing is judged by frame name and not by pixels.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "CoreFixture.h"
#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"

namespace coretest {
namespace {

using namespace engine;
namespace fs = std::filesystem;

// Counts lines, not occurrences: a line that holds the path twice adds one.
int linesNaming(const std::vector<std::string>& logs, const std::string& path) {
    int n = 0;
    for (const auto& l : logs) n += l.find(path) != std::string::npos;
    return n;
}

TEST_F(CoreTest, MissingPictureShowsPlaceholderAndIsNamedOnce) {
    Sprite* a = Sprite::create(eng, "nowhere/missing.png");
    Sprite* b = Sprite::create(eng, "nowhere/missing.png");
    for (Sprite* s : {a, b}) {
        EXPECT_EQ(s->contentSize(), Sprite::kPlaceholderSize);
        EXPECT_EQ(s->picturePath(), "nowhere/missing.png");
        EXPECT_EQ(s->anchorPoint(), (Vec2{0.5f, 0.5f}));
    }
    EXPECT_EQ(linesNaming(logs, "nowhere/missing.png"), 1);

    Sprite* f = Sprite::createWithFrame(eng, "no such frame.png");
    EXPECT_EQ(f->contentSize(), Sprite::kPlaceholderSize);
    EXPECT_EQ(linesNaming(logs, "no such frame.png"), 1);

    EXPECT_EQ(Sprite::createRect(eng, {30, 40})->contentSize(), (Size{30, 40}));
}

class FrameAnimationTest : public CoreTest {
protected:
    FrameAnimationTest() {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("pebble-core-frames-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the atlas loader reads it.
        std::ofstream(dir_ / "blink.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>eye1.png</key><dict><key>frame</key><string>{{0,0},{10,10}}</string></dict>
    <key>eye2.png</key><dict><key>frame</key><string>{{10,0},{10,10}}</string></dict>
    <key>eye3.png</key><dict><key>frame</key><string>{{20,0},{10,10}}</string></dict>
  </dict>
  <key>metadata</key><dict><key>textureFileName</key><string>blink.png</string></dict>
</dict></plist>)";
        eng.files.setAssetRoot(dir_.string());
        // An ASSERT cannot be used here, because it returns a value-less return from a
        // constructor's helper code, which gtest does not allow.
        EXPECT_TRUE(eng.atlases.addFramesFromFile("blink.plist"));
        scene = runScene();
    }
    ~FrameAnimationTest() override { fs::remove_all(dir_); }
    fs::path dir_;
    Scene* scene = nullptr;
};

TEST_F(FrameAnimationTest, FramesFollowEachOtherAndCanRestoreTheFirst) {
    struct Case { bool restoreFirst; const char* last; };
    // Each case takes 1 + 6 + 6 + 5 = 18 frames, exactly the three steps of 0.1 s. The checks in
    // between fall about 0.017 s past a step, so rounding cannot move them to the neighbouring
    // frame.
    for (const auto c : {Case{false, "eye3.png"}, Case{true, "eye1.png"}}) {
        Sprite* eye = Sprite::createWithFrame(eng, "eye1.png");
        scene->addChild(eye);
        eye->runAction(animateFrames(frameNames("eye%d.png", 1, 3), 0.1, c.restoreFirst));
        frames(1);
        EXPECT_EQ(eye->picturePath(), "eye1.png");
        frames(6);  // 0.117 s
        EXPECT_EQ(eye->picturePath(), "eye2.png");
        frames(6);  // 0.217 s
        EXPECT_EQ(eye->picturePath(), "eye3.png");
        frames(5);  // 0.3 s: done
        EXPECT_EQ(eye->picturePath(), c.last);
        EXPECT_EQ(eye->runningActionCount(), 0u);
    }
}

TEST_F(FrameAnimationTest, AnimatingANodeThatIsNoSpriteDoesNothing) {
    Node* plain = Node::create(eng);
    scene->addChild(plain);
    plain->runAction(animateFrames(frameNames("eye%d.png", 1, 3), 0.1));
    // 20 frames are 0.33 s, longer than the animation's 0.3 s, so the action has run out by
    // itself.
    frames(20);
    EXPECT_EQ(plain->runningActionCount(), 0u);
    EXPECT_EQ(plain->picturePath(), "");
}

}  // namespace
}  // namespace coretest
