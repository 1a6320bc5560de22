#pragma once
// One run of the game under the runner: frames, touches, keys, the app's background and foreground,
// a lost graphics context, screenshots and dumps. Scripts and the monkey drive the game through it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "runner/Script.h"
#include "runner/Trace.h"
#include "shell/RedrawRule.h"

namespace runner {

class Session {
public:
    static constexpr double kFrame = 1.0 / 60.0;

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
    void back();
    void pause();
    void resume();
    Result loseContext();
    // The game ended: stored values go to disk as on a platform's exit. False when they could not be.
    bool flushStorage();
    bool gameEnded() const { return ended_ || eng_.stage.endRequested(); }
    // Closing the window ends the run like the game's own end.
    void markEnded() { ended_ = true; }
    // M in the window: sound off or on again for this run only. Nothing on the screen shows a mute, so
    // one a child set by chance must not leave the next day's game silent.
    void toggleMute();

    // The centre of the world box of the nth visible node showing `picture`, counted from the topmost.
    std::optional<engine::Vec2> findPicture(const std::string& picture, int nth = 1) const;
    // The node itself (the nth visible one showing `picture`, counted from the topmost), or null.
    const engine::Node* findNode(const std::string& picture, int nth = 1) const;
    std::optional<engine::Vec2> resolve(const Target& t) const;
    void dump();
    bool screenshot(const std::string& path, std::string& error);
    std::string runningSceneClass() const;

    // In a window: keep each drawn frame's time from its start (events) to its end (presented), in ms,
    // and the class of the scene it switched to when it was the first drawn since a scene switch.
    struct FrameTime {
        float ms;
        std::string enteredScene;
    };
    void recordFrameTimes() { recordFrameTimes_ = true; }
    const std::vector<FrameTime>& frameTimes() const { return frameTimes_; }

    engine::Engine& engine() { return eng_; }
    engine::Host& host() { return host_; }

    // Tells the player, in the window's title (the page's in a browser) and one log line, when the
    // progress stops being kept, and takes the note away once it is kept again. Each frame calls it.
    void showStorageNotice();

private:
    Result touchCommand(const Command& cmd);
    Result touchSet(const Command& cmd);
    Result drag(const Command& cmd);
    void oneFrame();

    engine::Engine& eng_;
    engine::Host& host_;
    Trace& trace_;
    bool drawEveryFrame_;
    bool paused_ = false, ended_ = false;
    engine::Host::Events events_;
    shell::RedrawRule redraw_;  // in a window: which frames are drawn
    bool behind_ = false;
    std::string shownNotice_;
    bool recordFrameTimes_ = false;
    bool switchedSinceDrawn_ = false;
    std::vector<FrameTime> frameTimes_;
};

}  // namespace runner
