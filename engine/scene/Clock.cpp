#include "engine/scene/Clock.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

void Clock::schedule(Node* target, std::function<void(float)> fn, float interval, bool once,
                     const std::string& key) {
    if (!target || !fn) return;
    // Scheduling a key again replaces the earlier timer of that key.
    for (auto& t : timers_)
        if (t->alive && t->target == target && t->key == key) t->alive = false;
    timers_.push_back(std::make_unique<Timer>(
        Timer{target, std::move(fn), std::max(0.0f, interval), 0.0, once, true, false, key}));
    if (!updating_) compact();
}

void Clock::unschedule(const Node* target, const std::string& key) {
    for (auto& t : timers_)
        if (t->target == target && t->key == key) t->alive = false;
    if (!updating_) compact();
}

void Clock::unscheduleAll(const Node* target) {
    for (auto& t : timers_)
        if (t->target == target) t->alive = false;
    if (!updating_) compact();
}

void Clock::pauseTarget(const Node* target, bool paused) {
    for (auto& t : timers_)
        if (t->target == target) t->paused = paused;
}

std::size_t Clock::size() const {
    return std::size_t(std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->alive; }));
}

void Clock::update(double dt) {
    if (updating_) return;
    updating_ = true;
    // Timers made by a call-back start counting next frame; dead ones are only marked until the loop ends.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Timer* t = timers_[i].get();
        if (!t->alive || t->paused) continue;
        t->elapsed += dt;
        if (t->elapsed + 1e-9 < t->interval) continue;
        const float sinceLast = float(t->elapsed);
        t->elapsed = t->interval > 0 ? std::max(0.0, t->elapsed - t->interval) : 0.0;
        if (t->once) t->alive = false;
        Ref<Node> keep(t->target);  // the call-back may remove its own node
        t->fn(sinceLast);
    }
    updating_ = false;
    compact();
}

void Clock::compact() {
    // Destroying a call-back may free nodes whose destructors unschedule here again.
    std::vector<std::unique_ptr<Timer>> dead, kept;
    kept.reserve(timers_.size());
    for (auto& t : timers_) (t->alive ? kept : dead).push_back(std::move(t));
    timers_ = std::move(kept);
}

}  // namespace engine
