/*
 * Advances the engine in steps of kFrame and decides when a picture is drawn. A caller either runs
 * one step through windowFrame or frame, or hands its clock to catchUp, which runs the steps that
 * time owes and draws at most once. Both go through tick, where paused_ and the Drawing mode
 * settle whether a step needs a picture; contextLost_ holds back the drawing but not the steps.
 */
#include "shell/FrameLoop.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Engine.h"
#include "shell/Entry.h"

namespace shell {
namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

FrameLoop::FrameLoop(engine::Engine& eng, engine::Host& host, Drawing drawing)
    : eng_(eng), host_(host), drawing_(drawing) {}

bool FrameLoop::tick() {
    bool due = false;
    if (paused_) {
        // In the background the clock moves on but nothing runs. A platform surface still gets its
        // picture (the one it had).
        eng_.time += kFrame;
        due = drawing_ == Drawing::EveryFrame;
    } else if (drawing_ == Drawing::WhenChanged) {
        redraw_.beforeFrame(eng_);
        eng_.frame(kFrame);
        due = redraw_.afterFrame(eng_, behind_);
    } else {
        eng_.frame(kFrame);
        due = drawing_ == Drawing::EveryFrame;
    }
    // Kept until draw() clears it: when only the first of three catch-up steps changed something,
    // the two after it must not cancel its picture.
    drawDue_ = drawDue_ || due;
    return due;
}

void FrameLoop::draw() {
    drawDue_ = false;
    if (!contextLost_) host_.draw(eng_.stage);
}

bool FrameLoop::frame() {
    const auto start = std::chrono::steady_clock::now();
    split_ = {};
    const bool due = tick();
    split_.tickMs = millisecondsSince(start);
    if (!due || contextLost_) return false;
    const auto drawStart = std::chrono::steady_clock::now();
    draw();
    split_.drawMs = millisecondsSince(drawStart);
    return true;
}

// A false from paceFrame is remembered in behind_, which the next WhenChanged step passes to
// redraw_.
void FrameLoop::pace() { behind_ = !host_.paceFrame(kFrame); }

bool FrameLoop::windowFrame(const engine::Host::Events& events) {
    host_.pollEvents(events);
    const bool drawn = frame();
    showStorageNotice();
    return drawn;
}

FrameLoop::CatchUp FrameLoop::catchUp(double nowMs, bool force) {
    if (lastMs_ < 0) lastMs_ = nowMs;
    // The first call has no earlier time, so its gap is zero. Long gaps are cut: going from 1000
    // to 2000 ms adds 0.25 s, not 1.
    owedSeconds_ += std::min(0.25, (nowMs - lastMs_) / 1000.0);
    lastMs_ = nowMs;
    // Half a frame of slack keeps a 60 Hz display at one frame an animation frame despite its jitter.
    CatchUp done;
    const auto start = std::chrono::steady_clock::now();
    // Owing 2.6 frames runs three steps, cap permitting, and leaves -0.4 to be paid off by later
    // time; owing 2.4 runs two and carries 0.4 over.
    while (owedSeconds_ > kFrame / 2 && done.frames < kMostFramesPerCatchUp) {
        tick();
        owedSeconds_ -= kFrame;
        ++done.frames;
    }
    // At the cap the remaining debt is dropped, so later calls don't chase a slow stretch.
    if (done.frames == kMostFramesPerCatchUp) owedSeconds_ = 0;
    done.frameMs = millisecondsSince(start);
    if ((drawDue_ || force) && !contextLost_) {
        const auto drawStart = std::chrono::steady_clock::now();
        draw();
        done.drawMs = millisecondsSince(drawStart);
        done.drawn = true;
    }
    return done;
}

void FrameLoop::touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& view) {
    eng_.stage.dispatchTouches(phase, view);
    markChanged();
}

void FrameLoop::back() { eng_.stage.dispatchBackKey(); }

engine::Host::Events FrameLoop::windowEvents() {
    return {.touch = [this](engine::TouchPhase p, engine::Vec2 v) { touches(p, {{0, v}}); },
            .back = [this] { back(); },
            .close = [this] { markEnded(); },
            .background = [this] { pause(); },
            .foreground = [this] { resume(); },
            .resized =
                [this](int w, int h) {
                    eng_.stage.setFrameSize({float(w), float(h)});
                    markChanged();
                },
            .mute = [this] { toggleMute(); },
            .exposed = [this] { markChanged(); }};
}

void FrameLoop::pause() {
    if (paused_) return;
    paused_ = true;
    if (auto* app = engine::Application::instance()) app->enterBackground();
    else eng_.stage.cancelAllTouches();
}

void FrameLoop::resume() {
    if (!paused_) return;
    paused_ = false;
    if (auto* app = engine::Application::instance()) app->enterForeground();
    markChanged();
}

// The order matters: the new renderer must be in eng_ before pebbleNativeInit restores the
// graphics state through it. As the stage has its view by then, that call restores instead of
// launching again.
bool FrameLoop::restoreContext(std::string& error) {
    eng_.textures.dropGpuCopies();
    const bool made = host_.remakeRenderer(error);
    eng_.renderer = host_.renderer();
    pebbleNativeInit(eng_, host_.pixelWidth(), host_.pixelHeight());
    contextLost_ = false;
    markChanged();
    return made;
}

bool FrameLoop::ended() const { return ended_ || eng_.stage.endRequested(); }

void FrameLoop::toggleMute() {
    const bool muted = !eng_.audio.isMuted();
    eng_.audio.setMuted(muted);
    engine::log("runner: sound %s", muted ? "muted until the game closes (M turns it on again)" : "on");
}

void FrameLoop::showStorageNotice() {
    const std::string& why = eng_.storageNotice();
    // Called after every window frame, so only a changed reason is reported; an empty one gets
    // past here only after an earlier notice.
    if (why == shownNotice_) return;
    shownNotice_ = why;
    if (why.empty()) {
        engine::log("storage: progress is being kept again");
        host_.showNotice({});
        return;
    }
    engine::log("storage: progress is not being kept (%s)", why.c_str());
    host_.showNotice("progress is not being kept (" + why + ")");
}

}  // namespace shell
