/*
 * Compares the game before and after a frame to decide whether to draw it. Each beforeFrame needs
 * its afterFrame: the first notes the scene and timer count, the second looks for differences. A
 * change found while behind is kept until a drawing clears it.
 */
#include "shell/RedrawRule.h"

#include "engine/particles/Emitter.h"
#include "engine/platform/Engine.h"

namespace shell {
namespace {

template <class Fn>
void eachNode(engine::Node* node, Fn&& fn) {
    fn(node);
    for (const auto& kid : node->children()) eachNode(kid.get(), fn);
}

}  // namespace

bool RedrawRule::emitting(engine::Engine& eng) {
    engine::Scene* scene = eng.stage.runningScene();
    if (!scene) return false;
    bool any = false;
    eachNode(scene, [&any](engine::Node* n) {
        if (auto* e = dynamic_cast<engine::Emitter*>(n); e && (e->isActive() || e->particleCount() > 0)) any = true;
    });
    return any;
}

bool RedrawRule::pictureChanged(engine::Engine& eng) const {
    if (eng.actions.size() == 0) return emitting(eng);
    engine::Scene* scene = eng.stage.runningScene();
    if (!scene || emitting(eng)) return true;
    switch (motion_.since(*scene, framesSinceDraw_)) {
        case engine::MotionWatch::Change::None: return false;  // only actions nobody sees (a delay)
        case engine::MotionWatch::Change::Slow: return framesSinceDraw_ >= kSlowFrames;
        case engine::MotionWatch::Change::Other: return true;
    }
    return true;
}

// The old scene's pointer is only compared later, not followed, since the frame may replace that
// scene.
void RedrawRule::beforeFrame(engine::Engine& eng) {
    before_ = eng.stage.runningScene();
    timers_ = eng.clock.size();
}

bool RedrawRule::afterFrame(engine::Engine& eng, bool behind) {
    // Counted before the tests: after a drawing the count is 0, so slow motion reaches 4 and draws
    // on the fourth frame.
    ++framesSinceDraw_;
    changed_ = changed_ || eng.stage.runningScene() != before_ || eng.clock.size() != timers_ || pictureChanged(eng);
    if ((changed_ && !behind) || framesSinceDraw_ >= kStillFrames) {
        if (engine::Scene* scene = eng.stage.runningScene()) motion_.drawn(*scene);
        changed_ = false;
        framesSinceDraw_ = 0;
        return true;
    }
    return false;
}

}  // namespace shell
