#pragma once
// One run of the game in the harness (the desktop program, the page's ?script=), on the game's frame loop:
// frames, touches, keys, the app's background and foreground, a lost graphics context, screenshots
// and dumps. Scripts and the monkey drive the game through it.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "harness/Script.h"
#include "harness/Trace.h"
#include "shell/FrameLoop.h"

namespace harness {

// The nth visible node of the running scene showing `picture`, counted from the topmost, or null.
const engine::Node* findNode(const engine::Stage& stage, const std::string& picture, int nth = 1);

class Session {
public:
    static constexpr double kFrame = shell::FrameLoop::kFrame;

    Session(engine::Engine& eng, engine::Host& host, Trace& trace, bool drawEveryFrame);

    // Outcome of a step: carry on, the game (or the window) asked to end, a script error (exit 2) or
    // anything else going wrong (exit 1).
    enum class Outcome { Go, Ended, ScriptError, Failure };
    struct Result {
        Outcome outcome = Outcome::Go;
        std::string message;
    };

    Result run(const Command& cmd);

    // Runs n frames (in the background only the clock moves). Stops early when the game asks to end.
    Result frames(int n);
    // One touch phase at a world point, in view pixels as a finger would give it.
    void touch(engine::TouchPhase phase, engine::Vec2 world, int id = 0);
    // One phase of several touches at once (a multi-finger set), world points as above.
    void touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& world);
    void back() { loop_.back(); }
    void pause() { loop_.pause(); }
    void resume() { loop_.resume(); }
    Result loseContext();
    // The game ended: stored values go to disk as on a platform's exit. False when they could not be.
    bool flushStorage();
    bool gameEnded() const { return loop_.ended(); }
    // Closing the window ends the run like the game's own end.
    void markEnded() { loop_.markEnded(); }
    // M in the window (see FrameLoop::toggleMute).
    void toggleMute() { loop_.toggleMute(); }

    // The centre of the world box of the nth visible node showing `picture`, counted from the topmost.
    std::optional<engine::Vec2> findPicture(const std::string& picture, int nth = 1) const;
    // The node itself (the nth visible one showing `picture`, counted from the topmost), or null.
    const engine::Node* findNode(const std::string& picture, int nth = 1) const;
    std::optional<engine::Vec2> resolve(const Target& t) const;
    void dump();
    bool screenshot(const std::string& path, std::string& error);
    std::string runningSceneClass() const;

    // In a window: keep each drawn frame's time from its start (events) to its end (presented), in ms,
    // and the class of the scene it switched to when it was the first drawn since a scene switch. The
    // detail says where a slow frame went: its start on the steady clock (CLOCK_MONOTONIC on Linux,
    // which `perf record -k CLOCK_MONOTONIC` stamps its samples with), its tick and its drawing.
    struct FrameTime {
        float ms;
        std::string enteredScene;
        double startSeconds = 0;
        float tickMs = 0, drawMs = 0;
    };
    void recordFrameTimes() { recordFrameTimes_ = true; }
    const std::vector<FrameTime>& frameTimes() const { return frameTimes_; }

    engine::Engine& engine() { return eng_; }
    engine::Host& host() { return host_; }

private:
    Result touchCommand(const Command& cmd);
    Result touchSet(const Command& cmd);
    Result drag(const Command& cmd);
    void oneFrame();
    void noteTouch();

    engine::Engine& eng_;
    engine::Host& host_;
    Trace& trace_;
    shell::FrameLoop loop_;
    engine::Host::Events events_;
    bool recordFrameTimes_ = false;
    bool switchedSinceDrawn_ = false;
    // A script's touch is handled between frames, where a user's would be an event of the next frame:
    // that frame's time starts with the first such touch (a level photo is taken in the touch).
    std::optional<std::chrono::steady_clock::time_point> touchedAt_;
    std::vector<FrameTime> frameTimes_;
};

}  // namespace harness
