#pragma once
// Small helpers shared by the kitchen, room cleaning and check-up levels.
#include <algorithm>

#include "engine/core/Geometry.h"

namespace household {

// Raised to the lower bound first, then lowered to the upper bound.
inline float clampLowFirst(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// The same for each coordinate of a point: kept inside the box from lo to hi.
inline engine::Vec2 clampLowFirst(engine::Vec2 p, engine::Vec2 lo, engine::Vec2 hi) {
    return {clampLowFirst(p.x, lo.x, hi.x), clampLowFirst(p.y, lo.y, hi.y)};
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
