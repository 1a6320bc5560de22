#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {
namespace {
// Sixty steps of 1/60 s add up to slightly less than 1 in floating point; without this slack a 1 s
// action would end one frame late.
constexpr double kTimeSlack = 1e-9;
}  // namespace

void TimedAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    // The start value is where the node is now: an action started before this one may move the node
    // in the same frame before this one's first step.
    begin();
}

double TimedAction::step(double dt) {
    if (done_) return dt;
    elapsed_ += std::max(0.0, dt);
    const bool complete = elapsed_ + kTimeSlack >= duration_;
    float t = complete ? 1.0f : float(elapsed_ / duration_);
    if (easing_) t = easing_(t);
    update(t);
    if (!complete) return 0;
    end();
    done_ = true;
    return std::max(0.0, elapsed_ - duration_);
}

}  // namespace engine
