#pragma once
// Small helpers shared by the room cleaning and check-up levels.
namespace household {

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
