#pragma once
// When a screen is drawn: after a game frame in which something visibly moved, a timer fired or the
// scene changed, or after a touch or an uncovered window; a scene in slow motion only (such as the
// menu title's swing) every kSlowFrames frames; a still scene every kStillFrames frames. That keeps an
// idle menu from costing a core. The desktop window and the web page both follow this one rule.
#include <cstddef>

#include "engine/scene/MotionWatch.h"

namespace engine {
struct Engine;
class Scene;
}  // namespace engine

namespace shell {

class RedrawRule {
public:
    // A still scene is drawn again after this many frames (a quarter of a second).
    static constexpr int kStillFrames = 15;
    // A scene in slow motion (MotionWatch) is drawn every this many frames: 15 a second.
    static constexpr int kSlowFrames = 4;

    // Something outside the game's frames changed what shows (a touch, an uncovered window).
    void markChanged() { changed_ = true; }
    // Before a game frame: notes what the frame's result is compared with.
    void beforeFrame(engine::Engine& eng);
    // After that frame: whether to draw now (the caller then draws). `behind` (the last frame came
    // late) leaves changes for a later frame; a still scene's periodic drawing is made all the same.
    bool afterFrame(engine::Engine& eng, bool behind);

private:
    // A particle of the running scene is alive.
    static bool emitting(engine::Engine& eng);
    // What the screen shows would change if drawn now: particles, or an action that changed a node
    // visibly (slow motion only once kSlowFrames frames have passed since the last drawing).
    bool pictureChanged(engine::Engine& eng) const;

    const engine::Scene* before_ = nullptr;
    std::size_t timers_ = 0;
    bool changed_ = true;  // the first frame is always drawn
    int framesSinceDraw_ = 0;
    engine::MotionWatch motion_;
};

}  // namespace shell
