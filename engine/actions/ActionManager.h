#pragma once
// Runs every started action once a frame, in start order. Actions belong to their node: stopping the
// node's actions (removal, cleanup, scene replacement) drops them before they can fire again.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

class ActionManager {
public:
    Action* add(Node* target, ActionPtr action);
    void remove(Action* action);
    void removeAllFor(const Node* target);
    void pauseTarget(const Node* target, bool paused);
    std::size_t countFor(const Node* target) const;
    std::size_t size() const;
    // Steps every action that was running when the frame began. Safe against actions that stop
    // themselves, other actions, remove their node or replace the scene.
    void update(double dt);

private:
    struct Entry {
        Node* target;
        ActionPtr action;
        bool alive;
        bool paused;
    };
    std::vector<std::unique_ptr<Entry>> entries_;
    bool updating_ = false;
    void compact();
};

}  // namespace engine
