#pragma once
// Touches come to layers as sets; the game reads one touch of the set ("any").
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

struct Touch {
    int id = 0;
    Vec2 view;          // location in view pixels (origin top-left, y down)
    Vec2 world;         // the same point in world points (origin bottom-left, y up)
    Vec2 previousWorld; // world location of the previous phase of this touch
    Vec2 location() const { return world; }
};

class TouchSet {
public:
    TouchSet() = default;
    explicit TouchSet(std::vector<Touch> t) : touches_(std::move(t)) {}
    bool empty() const { return touches_.empty(); }
    std::size_t size() const { return touches_.size(); }
    // One touch of the set, or null for an empty set.
    const Touch* any() const { return touches_.empty() ? nullptr : &touches_.front(); }
    const std::vector<Touch>& all() const { return touches_; }

private:
    std::vector<Touch> touches_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

}  // namespace engine
