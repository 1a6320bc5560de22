#include "engine/actions/Easing.h"

#include <cmath>
#include <numbers>

namespace engine::ease {
namespace {
// Every curve pins its ends so an eased action lands exactly on its target.
bool atEnd(float t, float& out) {
    if (t <= 0) { out = 0; return true; }
    if (t >= 1) { out = 1; return true; }
    return false;
}
}  // namespace

float linear(float t) {
    float e;
    return atEnd(t, e) ? e : t;
}

float bounceOut(float t) {
    float e;
    if (atEnd(t, e)) return e;
    constexpr float k = 7.5625f, d = 2.75f;
    if (t < 1 / d) return k * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return k * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return k * t * t + 0.9375f; }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

// Pulls back a little before starting and overshoots a little before settling.
float backInOut(float t) {
    float e;
    if (atEnd(t, e)) return e;
    constexpr float s = 1.70158f * 1.525f;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s)) / 2 + 1;
}

float sineInOut(float t) {
    float e;
    if (atEnd(t, e)) return e;
    return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1);
}

float quadOut(float t) {
    float e;
    if (atEnd(t, e)) return e;
    return -t * (t - 2);
}

}  // namespace engine::ease
