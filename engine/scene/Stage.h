#pragma once
// Runs one scene at a time. Replacing the scene is deferred to the end of the frame: the old scene and
// its nodes stay valid until then, and when several replacements are asked for in one frame the last
// wins. At the switch the old scene leaves (its actions, timers and looping sounds stop) and is let go.
#include <functional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/input/Touch.h"
#include "engine/scene/Layer.h"

namespace engine {

struct Engine;
class Renderer;

class Stage {
public:
    // The stage of `owner`: it advances the owner's actions and timers, hands its sounds to the running
    // scene and has it report and release pictures at the frame's end. Scenes are laid out in `design`
    // points; the frame has that many pixels until a view is made.
    Stage(Engine& owner, Size design) : owner_(owner), frame_(design), design_(design) {}
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // --- view -----------------------------------------------------------------------------------
    bool hasView() const { return hasView_; }
    void createView(Size framePixels) { frame_ = framePixels; hasView_ = true; }
    void setFrameSize(Size framePixels) { frame_ = framePixels; }
    Size frameSize() const { return frame_; }
    // Window size in points (the design resolution).
    Size winSize() const { return design_; }
    Size visibleSize() const { return design_; }
    // View pixels (origin top-left) to world points (origin bottom-left), each axis stretched on its own.
    Vec2 viewToWorld(Vec2 view) const;
    Vec2 worldToView(Vec2 world) const;

    // --- loop settings -----------------------------------------------------------------------------
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double animationInterval() const { return interval_; }
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    // Ends the scene runner: the host closes the application after this frame.
    void end() { endRequested_ = true; }
    bool endRequested() const { return endRequested_; }
    void clearEndRequest() { endRequested_ = false; }

    // --- scenes ------------------------------------------------------------------------------------
    // Shows the first scene at once; once a scene runs it behaves as replaceScene.
    void runWithScene(Scene* scene);
    // Takes a count on the scene and shows it at the end of the frame (replacing the running scene
    // with itself does nothing).
    void replaceScene(Scene* scene);
    Scene* runningScene() const { return running_.get(); }
    bool hasPendingScene() const { return static_cast<bool>(pending_); }
    // Called with the new running scene at each switch (the trace writes `scene` events).
    void setSceneListener(std::function<void(Scene*)> fn) { sceneListener_ = std::move(fn); }

    // --- frames ------------------------------------------------------------------------------------
    // One frame: actions and timers advance by dt (nothing when the loop is stopped), then a pending
    // scene switch happens and the autorelease pool drains.
    void tick(double dt);
    // The switch and the pool drain alone (also run while the loop is stopped).
    void endFrame();
    // Draws the running scene.
    void draw(Renderer& r);
    // Drops the running scene (shutdown).
    void shutdown();

    // --- input -------------------------------------------------------------------------------------
    // Touches in view pixels, from every front end. Menus may claim a began touch first; the rest go to
    // touch-enabled layers, topmost first. A layer gets moved/ended for the touches it got a began for.
    // Scenes see only points on the picture (the frame): a touch that begins off it goes nowhere, and
    // the later points of a touch that leaves it are kept on its edge.
    void dispatchTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& viewTouches);
    void dispatchBackKey();
    // Cancels every live touch at its last point (the app went to the background: their ends will
    // not come).
    void cancelAllTouches();
    // Nodes that take touches (menus' items, touch layers), for the monkey's aim.
    std::vector<Node*> touchableNodes() const;

private:
    // Who gets the later phases of a touch: the menu that claimed it, or the layers that saw it begin.
    struct TouchOwner { int id; std::vector<Ref<Node>> receivers; Vec2 lastWorld; };
    void switchScene();
    bool onPicture(Vec2 view) const;
    Vec2 ontoPicture(Vec2 view) const;
    TouchOwner* ownerOf(int touchId);
    Touch lastTouchOf(const TouchOwner& owner) const;
    void dispatchBegan(Scene& scene, const std::vector<Touch>& touches);
    void dispatchLater(TouchPhase phase, const std::vector<Touch>& touches);
    Engine& owner_;
    Size frame_;
    const Size design_;
    bool hasView_ = false, animating_ = true, endRequested_ = false;
    double interval_ = 1.0 / 60.0;
    Ref<Scene> running_, pending_;
    std::function<void(Scene*)> sceneListener_;
    std::vector<TouchOwner> owners_;
};

}  // namespace engine
