#pragma once
// The game's frame loop, one for every front end: the desktop window, the web page, the native entry
// and the headless replays. A frame is one fixed 1/60 s tick of the engine (in the background only the
// clock moves), then a drawing when the front end's drawing rule asks for one. The pacing is each front
// end's own: the window sleeps to real time (pace), the page runs the frames its animation frame owes
// (catchUp), the native entry runs one frame each time its platform asks for a picture.
// The loop also takes the game to the background and back, and through a lost graphics context.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/platform/Host.h"
#include "shell/RedrawRule.h"

namespace engine {
struct Engine;
}

namespace shell {

class FrameLoop {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    // After a long stall (a breakpoint, a busy machine) catchUp runs at most this many frames at once.
    static constexpr int kMostFramesPerCatchUp = 4;

    // Which frames are drawn: those the redraw rule picks (a window, the page), every one (a platform
    // surface that shows whatever was last drawn into it, --draw-every-frame) or none (a replay).
    enum class Drawing { WhenChanged, EveryFrame, Never };

    FrameLoop(engine::Engine& eng, engine::Host& host, Drawing drawing);

    // One frame, then its drawing when one is due. True when it drew.
    bool frame();
    // The tick alone: true when the frame wants drawing (the caller then calls draw, once for several).
    bool tick();
    void draw();
    // Real time in a window: n frames take n / 60 s; a frame that falls behind leaves its drawing of
    // changes to a later one.
    void pace();
    // One frame of a window: its events, the frame and its drawing, the storage note (pace comes after).
    // True when it drew.
    bool windowFrame(const engine::Host::Events& events);
    // The page's animation frame at nowMs: the frames owed since the last call (a long gap owes at most
    // a quarter of a second, and at most kMostFramesPerCatchUp run), then at most one drawing (`force`
    // draws even when nothing changed). The frames run; `drawn` tells whether it drew.
    struct CatchUp {
        int frames = 0;
        bool drawn = false;
        double frameMs = 0, drawMs = 0;  // time in the frames and in the drawing, for the page's figures
    };
    CatchUp catchUp(double nowMs, bool force);
    // The next catchUp starts its count afresh: time away (a hidden page, an ended game) is not owed.
    void forgetTime() { lastMs_ = -1; }

    // Something outside the frames changed what shows (a touch, an uncovered window, a new size).
    void markChanged() { redraw_.markChanged(); }
    // One phase of touches at view pixels (origin top-left of the picture area).
    void touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& view);
    void back();
    // What a window's (or the page's) events do to the game. A front end may change some before polling.
    engine::Host::Events windowEvents();

    // The app goes to the background: live touches are cancelled (their ends will not come), then the
    // application's hook stops the animation and the sound. resume undoes it.
    void pause();
    void resume();
    bool paused() const { return paused_; }
    // The graphics context is gone: nothing is drawn until restoreContext.
    void loseContext() { contextLost_ = true; }
    // A new context: the old one took its textures with it, so the engine's copies go, a new renderer
    // is made and the launch's restore path runs; the running scene goes on untouched. False with a
    // message when no renderer could be made.
    bool restoreContext(std::string& error);

    // The game asked to end, or the window was closed.
    bool ended() const;
    void markEnded() { ended_ = true; }
    // M in a window: sound off or on again for this run only. Nothing on the screen shows a mute, so one
    // a child set by chance must not leave the next day's game silent.
    void toggleMute();
    // Tells the player, in the window's title (the page's in a browser) and one log line, when the
    // progress stops being kept, and takes the note away once it is kept again. Cheap when unchanged.
    void showStorageNotice();

    // Where the last frame's time went, in ms, for the frame-time figures: its tick, and its drawing
    // (0 when nothing was drawn).
    struct Split {
        double tickMs = 0, drawMs = 0;
    };
    Split lastSplit() const { return split_; }

private:
    engine::Engine& eng_;
    engine::Host& host_;
    Drawing drawing_;
    RedrawRule redraw_;
    bool paused_ = false, ended_ = false, behind_ = false, contextLost_ = false, drawDue_ = false;
    std::string shownNotice_;
    double lastMs_ = -1, owedSeconds_ = 0;
    Split split_;
};

}  // namespace shell
