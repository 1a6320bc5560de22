#pragma once
// Actions change a node over time. The stage steps every running action once a frame, in the order they
// were started, so a later action on the same property wins within a frame.
//
// A TimedAction keeps the clock: begin() when it starts (where it reads its start values), update(t)
// each frame with t = eased elapsed/duration in [0, 1], end() once. A duration of 0 completes on its
// first step with t = 1. Concrete actions are a handful of lines each.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Easing.h"
#include "engine/core/Geometry.h"

namespace engine {

class Node;

class Action {
public:
    virtual ~Action() = default;
    // Binds the action to its node and resets its clock (repeats call this again).
    virtual void start(Node* target) { target_ = target; done_ = false; }
    // Advances by dt seconds; returns the part of dt not used (> 0 only when the action finished).
    virtual double step(double dt) = 0;
    bool isDone() const { return done_; }
    Node* target() const { return target_; }
    // Total duration; < 0 for actions that never end.
    virtual double duration() const = 0;
    // Marks the action stopped (its node was removed or its actions stopped while it ran): composite
    // actions check this between their parts so nothing fires after the stop. Composites forward it.
    virtual void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

protected:
    Node* target_ = nullptr;
    bool done_ = false;
    bool cancelled_ = false;
};

using ActionPtr = std::unique_ptr<Action>;

class TimedAction : public Action {
public:
    // A negative or non-finite duration counts as 0: the action completes on its first step.
    explicit TimedAction(double duration) : duration_(std::isfinite(duration) && duration > 0 ? duration : 0) {}
    void start(Node* target) override;
    double step(double dt) override;
    double duration() const override { return duration_; }
    void setEasing(ease::Fn fn) { easing_ = fn; }

protected:
    virtual void begin() {}
    virtual void update(float t) = 0;
    virtual void end() {}

private:
    double duration_, elapsed_ = 0;
    ease::Fn easing_ = nullptr;
};

// --- building actions: free functions returning owned actions -------------------------------------
ActionPtr moveTo(double d, Vec2 p);
ActionPtr moveBy(double d, Vec2 delta);
ActionPtr scaleTo(double d, float s);
ActionPtr scaleTo(double d, float sx, float sy);
ActionPtr scaleBy(double d, float s);
ActionPtr rotateTo(double d, float degrees);
ActionPtr rotateBy(double d, float degrees);
ActionPtr fadeIn(double d);
ActionPtr fadeOut(double d);
ActionPtr fadeTo(double d, int opacity);
ActionPtr delay(double d);
ActionPtr call(std::function<void()> fn);
ActionPtr show();
ActionPtr hide();
ActionPtr removeSelf();
// Applies an easing curve to a timed action (move, scale, ...).
ActionPtr eased(ease::Fn fn, ActionPtr inner);

ActionPtr sequence(std::vector<ActionPtr> steps);
ActionPtr together(std::vector<ActionPtr> parts);
ActionPtr repeat(int times, ActionPtr inner);
ActionPtr forever(ActionPtr inner);

// Variadic forms: sequence(moveTo(...), call(...)).
template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
    std::vector<ActionPtr> v;
    v.push_back(std::move(first));
    (v.push_back(std::forward<A>(rest)), ...);
    return sequence(std::move(v));
}
template <class... A>
ActionPtr together(ActionPtr first, A&&... rest) {
    std::vector<ActionPtr> v;
    v.push_back(std::move(first));
    (v.push_back(std::forward<A>(rest)), ...);
    return together(std::move(v));
}

// Frame animation: shows the named atlas frames one after another, `delayPerFrame` seconds each, on a
// Sprite. restoreFirst puts the first frame back at the end.
ActionPtr animateFrames(std::vector<std::string> frameNames, double delayPerFrame, bool restoreFirst = false);
// Frame names from a printf format with %d = first..last (e.g. "apple - %d.png", 1, 4).
std::vector<std::string> frameNames(const char* format, int first, int last);

}  // namespace engine
