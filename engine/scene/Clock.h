#pragma once
// Per-node timers: a function called every interval (or once after a delay). Owned by the node; removing
// the node drops them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;

class Clock {
public:
    void schedule(Node* target, std::function<void(float)> fn, float interval, bool once, const std::string& key);
    void unschedule(const Node* target, const std::string& key);
    void unscheduleAll(const Node* target);
    void pauseTarget(const Node* target, bool paused);
    void update(double dt);
    std::size_t size() const;

private:
    struct Timer {
        Node* target;
        std::function<void(float)> fn;
        float interval;
        double elapsed;
        bool once, alive, paused;
        std::string key;
    };
    void compact();
    std::vector<std::unique_ptr<Timer>> timers_;
    bool updating_ = false;
};

}  // namespace engine
