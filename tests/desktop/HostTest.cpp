// The window host's picture area and its mapping of the mouse, on SDL's stand-in video driver (a
// window nobody sees, but with a real size and the real event path of the host).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::GraphicsClues;
using engine::Host;
using engine::PictureArea;
using engine::TouchPhase;
using engine::Vec2;

// The sizes are worked out in whole pixels. For 960x540 the height limits, so the width is 540 * 3
// / 4 = 405 and the left bar is (960 - 405) / 2 = 277, rounded down; the odd column goes to the
// right bar.
TEST(PictureArea, LargestThreeByFourAreaCentred) {
    struct Case {
        int tw, th;
        bool stretch;
        PictureArea want;
    };
    // In the 1x1 row, 1 * 3 / 4 would round down to a width of 0, so the row holds the rule that
    // each side is at least one pixel.
    const Case cases[] = {
        {480, 640, false, {0, 0, 480, 640}},        // exactly 3:4
        {960, 540, false, {277, 0, 405, 540}},      // 16:9: bars left and right
        {600, 1200, false, {0, 200, 600, 800}},     // tall: bars above and below
        {1920, 1080, false, {555, 0, 810, 1080}},   // a fullscreen 1080p display
        {961, 1280, false, {0, 0, 960, 1280}},      // one spare column stays on the right
        {960, 540, true, {0, 0, 960, 540}},         // stretched: the whole window
        {1, 1, false, {0, 0, 1, 1}},                // never empty
    };
    for (const auto& c : cases) {
        const PictureArea a = PictureArea::fit(c.tw, c.th, {960, 1280}, c.stretch);
        // The four numbers are compared as vectors so that a failure prints them all. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((std::vector{a.x, a.y, a.w, a.h}), (std::vector{c.want.x, c.want.y, c.want.w, c.want.h}))
            << c.tw << "x" << c.th << (c.stretch ? " stretched" : "");
    }
}

class WindowHost : public ::testing::Test {
protected:
    struct Seen {
        TouchPhase phase;
        Vec2 view;
    };
    void open(int w, int h, bool stretch = false) {
        host.setStretch(stretch);
        std::string error;
        ASSERT_TRUE(host.open(Host::Mode::Window, w, h, "host test", error)) << error;
        events.touch = [this](TouchPhase p, Vec2 v) { seen.push_back({p, v}); };
    }
    Host host{{960, 1280}};
    Host::Events events;
    std::vector<Seen> seen;
};

TEST_F(WindowHost, SixteenByNineWindowShowsTheGameAThreeByFourSurface) {
    open(960, 540);
    // The host reports the picture's size here, not the window's 960x540, so the game never has to
    // know about the bars.
    EXPECT_EQ(host.pixelWidth(), 405);
    EXPECT_EQ(host.pixelHeight(), 540);
    // The centre of the window is the centre of the picture; its left edge is the bar's end.
    EXPECT_EQ(host.windowToView({480, 270}).value().x, 480.0f - 277.0f);
    EXPECT_EQ(host.windowToView({277, 0}).value().x, 0.0f);
    // The picture covers columns 277 to 681, since 277 + 405 = 682 is already outside. A point on
    // a bar gives an empty optional rather than a clamped position.
    EXPECT_FALSE(host.windowToView({276, 270}));  // last column of the left bar
    EXPECT_FALSE(host.windowToView({682, 270}));  // first column of the right bar
    // The first and last pixels and a point between pixels go to the window and back. The
    // fractional one would fail if either direction rounded to whole pixels.
    for (Vec2 v : {Vec2{0, 0}, Vec2{404, 539}, Vec2{200.5f, 100.25f}}) {
        const auto back = host.windowToView(host.viewToWindow(v));
        ASSERT_TRUE(back);
        EXPECT_FLOAT_EQ(back->x, v.x);
        EXPECT_FLOAT_EQ(back->y, v.y);
    }
}

TEST_F(WindowHost, APressOnABarReachesNothingWhereverItGoes) {
    open(960, 540);
    // Column 100 is left of 277, so this press starts on the bar. Where the press begins decides
    // for the whole gesture: the later phases are dropped even though 480 lies on the picture.
    host.windowTouch(TouchPhase::Began, {100, 270}, events);
    host.windowTouch(TouchPhase::Moved, {480, 270}, events);  // dragged onto the picture
    host.windowTouch(TouchPhase::Ended, {480, 270}, events);
    EXPECT_TRUE(seen.empty());
    // The next press, on the picture, is a touch with all its phases.
    host.windowTouch(TouchPhase::Began, {480, 270}, events);
    host.windowTouch(TouchPhase::Ended, {480, 300}, events);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    // 480 - 277 = 203. The area starts at row 0, so y passes through unchanged.
    EXPECT_FLOAT_EQ(seen[0].view.x, 203);
    EXPECT_EQ(seen[1].phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(seen[1].view.y, 300);
}

TEST_F(WindowHost, ADragOffThePictureKeepsAllItsPhases) {
    // The points go on in the picture's pixels past its edges; the stage keeps them on the picture.
    open(960, 540);
    host.windowTouch(TouchPhase::Began, {480, 270}, events);
    host.windowTouch(TouchPhase::Moved, {900, 600}, events);   // over the right bar and below the window
    host.windowTouch(TouchPhase::Ended, {-20, -5}, events);    // past the left edge
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[1].view.x, 900 - 277);
    EXPECT_FLOAT_EQ(seen[1].view.y, 600);
    EXPECT_FLOAT_EQ(seen[2].view.x, -20 - 277);
    EXPECT_FLOAT_EQ(seen[2].view.y, -5);
}

TEST_F(WindowHost, StretchedTheWholeWindowIsThePicture) {
    open(960, 540, true);
    EXPECT_EQ(host.pixelWidth(), 960);
    EXPECT_EQ(host.pixelHeight(), 540);
    // Without stretching, column 10 would be on the left bar and nothing would arrive; here it
    // arrives with no offset.
    host.windowTouch(TouchPhase::Began, {10, 270}, events);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].view.x, 10);
}

TEST_F(WindowHost, AWindowSizedToTheDisplayIsThreeByFour) {
    // A size of 0x0 lets the host choose from the display. The result depends on the machine, so
    // only the minimum height and the ratio are checked, with room for rounding to whole pixels.
    open(0, 0);
    const int w = host.pixelWidth(), h = host.pixelHeight();
    EXPECT_GE(h, Host::kMinWindowHeight);
    EXPECT_NEAR(double(w) / h, 0.75, 0.01);
}

TEST_F(WindowHost, KeysOfTheWindow) {
    open(480, 640);
    int back = 0, mute = 0;
    events.back = [&back] { ++back; };
    events.mute = [&mute] { ++mute; };
    // SDL_PushEvent copies the event into the queue, so a local one is enough. Polling straight
    // away runs the handlers before press returns, and the counters can be checked at once.
    auto press = [this](SDL_Keycode key, Uint16 mods = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mods;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
        host.pollEvents(events);
    };
    // back and mute are running totals after the row, and fullscreen is the state it leaves. The
    // rows therefore depend on their order: Alt+Enter returns to the window only because F11 came
    // just before.
    struct Case {
        const char* what;
        SDL_Keycode key;
        Uint16 mods;
        Uint8 repeat;
        int back, mute;
        bool fullscreen;
    };
    const Case cases[] = {
        {"Esc is the back key", SDLK_ESCAPE, KMOD_NONE, 0, 1, 0, false},
        {"so is Backspace", SDLK_BACKSPACE, KMOD_NONE, 0, 2, 0, false},
        {"M mutes", SDLK_m, KMOD_NONE, 0, 2, 1, false},
        {"a held M does not switch again", SDLK_m, KMOD_NONE, 1, 2, 1, false},
        {"Ctrl+M is not the mute key", SDLK_m, KMOD_LCTRL, 0, 2, 1, false},
        {"F11 goes fullscreen", SDLK_F11, KMOD_NONE, 0, 2, 1, true},
        {"Alt+Enter comes back", SDLK_RETURN, KMOD_LALT, 0, 2, 1, false},
        {"Enter alone does nothing", SDLK_RETURN, KMOD_NONE, 0, 2, 1, false},
        {"M unmutes", SDLK_m, KMOD_NONE, 0, 2, 2, false},
    };
    for (const auto& c : cases) {
        press(c.key, c.mods, c.repeat);
        EXPECT_EQ(back, c.back) << c.what;
        EXPECT_EQ(mute, c.mute) << c.what;
        EXPECT_EQ(host.isFullscreen(), c.fullscreen) << c.what;
    }
}

TEST(GraphicsClues, OpenGlIsSoftwareWithoutAGpuDeviceOrWhenMesaIsToldSo) {
    namespace fs = std::filesystem;
    // A device name ending in a slash makes an empty folder, any other a file. A variable left out
    // of env reads as null, as with getenv.
    struct Case {
        const char* what;
        std::vector<const char*> devices;  // files under the device root
        std::map<std::string, std::string> env;
        bool software;
    };
    const Case cases[] = {
        {"no device at all (a container, a VM without a GPU)", {}, {}, true},
        {"an empty dri folder", {"dri/"}, {}, true},
        {"a render node", {"dri/renderD128"}, {}, false},
        {"a card node alone", {"dri/card0"}, {}, false},
        {"an NVIDIA card", {"nvidiactl", "nvidia0"}, {}, false},
        {"the NVIDIA control node without a card", {"nvidiactl", "nvidia-modeset"}, {}, true},
        {"Mesa told to use software", {"dri/renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
        {"... in Mesa's other spelling", {"dri/renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "True"}}, true},
        {"... and told not to", {"dri/renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
        {"the software rasteriser by name", {"dri/card0"}, {{"GALLIUM_DRIVER", "llvmpipe"}}, true},
        {"a hardware driver by name", {"dri/card0"}, {{"GALLIUM_DRIVER", "radeonsi"}}, false},
    };
    // The process id keeps test runs at the same time from sharing a folder.
    const fs::path root = fs::path(::testing::TempDir()) / ("pebble-dev-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        // Start from an empty root, or a node left by the previous row could make a machine
        // without a GPU look as if it had one.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const std::string d : c.devices) {
            if (d.back() == '/') fs::create_directories(root / d);
            else {
                // For "dri/renderD128" this makes the dri folder; for "nvidia0" the parent is the
                // root itself, which already exists. An ordinary one-byte file is enough to count
                // as a device.
                fs::create_directories((root / d).parent_path());
                std::ofstream(root / d).put('\0');
            }
        }
        // The pointer handed back belongs to the row's own map, so it stays valid for the whole
        // call.
        const auto clues = GraphicsClues::read(root.string(), [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(clues.openGlIsSoftware(), c.software) << c.what;
    }
    // A GPU, but the window's X server renders nothing directly (Xvfb, a VNC server).
    fs::create_directories(root / "dri");
    std::ofstream(root / "dri" / "renderD128").put('\0');
    auto clues = GraphicsClues::read(root.string(), [](const char*) { return nullptr; });
    EXPECT_FALSE(clues.openGlIsSoftware());
    // The answer is worked out from the fields when asked, so setting this one after read() is
    // enough to turn it round, with the render node still there.
    clues.xServerIndirect = true;
    EXPECT_TRUE(clues.openGlIsSoftware());
    fs::remove_all(root);
    // A device root that does not exist is a machine without a GPU, not an error.
    EXPECT_TRUE(GraphicsClues::read((root / "none").string(), [](const char*) { return nullptr; }).openGlIsSoftware());
}

// SDL's software renderer in a window: the picture lands whole in its area, whatever the window's
// size, and after the window is resized.
class SoftwareWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        host.setDrawing(Host::Drawing::Software);
        ASSERT_TRUE(host.open(Host::Mode::Window, 480, 640, "software window test", error)) << error;
        ASSERT_EQ(host.rendererName(), "software");
        eng.renderer = host.renderer();
        eng.stage.createView({float(host.pixelWidth()), float(host.pixelHeight())});
        // Green over the whole design, its left half red.
        auto* scene = engine::Scene::create(eng);
        for (int half = 0; half < 2; ++half) {
            auto* r = engine::Sprite::createRect(eng, {half == 0 ? 960.0f : 480.0f, 1280});
            r->setAnchorPoint({0, 0});
            r->setColor(half == 0 ? engine::Color3{0, 255, 0} : engine::Color3{255, 0, 0});
            scene->addChild(r);
        }
        eng.stage.runWithScene(scene);
        eng.stage.endFrame();
    }
    // The window's capture: bars black, the picture's first and last columns and rows its own colours.
    void expectPictureIn(int tw, int th, const char* what) {
        const engine::Image img = host.capture(eng.stage);
        ASSERT_EQ(img.width, tw) << what;
        ASSERT_EQ(img.height, th) << what;
        const PictureArea a = PictureArea::fit(tw, th, {960, 1280}, false);
        auto at = [&img](int x, int y) {
            const uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0};
        const int mid = a.y + a.h / 2;
        EXPECT_EQ(at(a.x, mid), red) << what << ": the picture's first column";
        EXPECT_EQ(at(a.x + a.w / 4, a.y), red) << what << ": its top row";
        EXPECT_EQ(at(a.x + a.w - 1, mid), green) << what << ": its last column";
        EXPECT_EQ(at(a.x + 3 * a.w / 4, a.y + a.h - 1), green) << what << ": its bottom row";
        if (a.x > 0) {
            EXPECT_EQ(at(a.x - 1, mid), black) << what << ": the left bar";
            EXPECT_EQ(at(a.x + a.w, mid), black) << what << ": the right bar";
        }
        if (a.y > 0) {
            EXPECT_EQ(at(a.x + a.w / 4, a.y - 1), black) << what << ": the top bar";
            EXPECT_EQ(at(a.x + a.w / 4, a.y + a.h), black) << what << ": the bottom bar";
        }
    }
    Host host{{960, 1280}};
    engine::Engine eng{{960, 1280}};
};

TEST_F(SoftwareWindow, ThePictureFillsItsAreaAtEverySize) {
    expectPictureIn(480, 640, "480x640, drawn straight");
    struct Case {
        int w, h;
        const char* what;
        int areaW, areaH;
    };
    const Case cases[] = {
        {1280, 1000, "1280x1000, bars left and right", 750, 1000},
        {960, 1280, "960x1280, the design size itself", 960, 1280},
        {960, 540, "960x540, small enough to draw straight", 405, 540},
        {900, 1400, "900x1400, bars above and below", 900, 1200},
    };
    Host::Events events;
    std::pair<int, int> resized;
    events.resized = [&resized](int w, int h) { resized = {w, h}; };
    for (const auto& c : cases) {
        SDL_SetWindowSize(host.sdlWindow(), c.w, c.h);
        host.pollEvents(events);
        EXPECT_EQ(resized, (std::pair{c.areaW, c.areaH})) << c.what;
        eng.stage.setFrameSize({float(resized.first), float(resized.second)});
        expectPictureIn(c.w, c.h, c.what);
    }
    // The graphics context made again: the same picture.
    std::string error;
    ASSERT_TRUE(host.remakeRenderer(error)) << error;
    eng.renderer = host.renderer();
    expectPictureIn(900, 1400, "900x1400 after the renderer was made again");
}

}  // namespace
