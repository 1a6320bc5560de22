#pragma once
// Easing curves: plain functions of t in [0, 1] with f(0) = 0 and f(1) = 1.

namespace engine::ease {

using Fn = float (*)(float);

float linear(float t);
float bounceOut(float t);
float backInOut(float t);
float sineInOut(float t);
float quadOut(float t);

}  // namespace engine::ease
