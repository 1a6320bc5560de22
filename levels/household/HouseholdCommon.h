#pragma once
// Small helpers shared by the kitchen, room cleaning and check-up levels.
#include <algorithm>

#include "engine/core/Geometry.h"

namespace household {

// Raised to the lower bound first, then lowered to the upper bound.
inline float clampLowFirst(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A touch point kept inside the window. A desktop mouse dragged past the window's edge reports points
// outside it; a dish, fruit or object left there could never be touched again.
inline engine::Vec2 insideWindow(engine::Vec2 p, engine::Size win) {
    return {std::min(std::max(p.x, 0.0f), win.w), std::min(std::max(p.y, 0.0f), win.h)};
}

// The level progress bar grows in equal steps. The target is counted rather than read back from the
// bar, so a step that starts while the previous growth still runs does not end short.
class BarSteps {
public:
    explicit BarSteps(float start = 0) : target_(start) {}
    float next(float step) { return target_ += step; }
    float target() const { return target_; }

private:
    float target_;
};

}  // namespace household
