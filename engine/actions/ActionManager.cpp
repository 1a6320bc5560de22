#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

Action* ActionManager::add(Node* target, ActionPtr action) {
    if (!target || !action) return nullptr;
    action->start(target);
    Action* handle = action.get();
    entries_.push_back(std::make_unique<Entry>(Entry{target, std::move(action), true, false}));
    return handle;
}

void ActionManager::remove(Action* action) {
    if (!action) return;
    for (auto& e : entries_) {
        if (e->alive && e->action.get() == action) {
            e->alive = false;
            e->action->cancel();
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllFor(const Node* target) {
    for (auto& e : entries_) {
        if (e->alive && e->target == target) {
            e->alive = false;
            e->action->cancel();
        }
    }
    if (!updating_) compact();
}

void ActionManager::pauseTarget(const Node* target, bool paused) {
    for (auto& e : entries_)
        if (e->target == target) e->paused = paused;
}

std::size_t ActionManager::countFor(const Node* target) const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [&](const auto& e) { return e->alive && e->target == target; }));
}

std::size_t ActionManager::size() const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive; }));
}

void ActionManager::update(double dt) {
    if (updating_) return;  // a step never runs the loop again
    updating_ = true;
    // Actions started during this loop wait for the next frame. Entries are only marked dead while
    // the loop runs, so the indexes stay valid.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i].get();
        if (!e->alive || e->paused) continue;
        // Keeps the node alive while its action runs, even when the action removes it.
        Ref<Node> keep(e->target);
        e->action->step(dt);
        if (e->alive && e->action->isDone()) e->alive = false;
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    // Destroying an action can free nodes its call-backs held, and their destructors come back here;
    // so the list is made consistent first and the dead entries are destroyed afterwards.
    std::vector<std::unique_ptr<Entry>> dead;
    std::vector<std::unique_ptr<Entry>> kept;
    kept.reserve(entries_.size());
    for (auto& e : entries_) (e->alive ? kept : dead).push_back(std::move(e));
    entries_ = std::move(kept);
}

}  // namespace engine
