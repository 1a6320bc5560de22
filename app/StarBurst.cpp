/*
 * Finds a spot for a particle burst where the furthest its stars can fly stays off a given box.
 * burstReach turns the emitter's config and scale into one radius, burstTouches tests that radius
 * against the box, and burstClearOf tries shifted spots in order of preference. placeBurstClearOf
 * joins these and moves the emitter; the others only compute.
 */
#include "app/StarBurst.h"

#include <algorithm>
#include <vector>
#include <cmath>

#include "engine/particles/Emitter.h"

namespace {

// Stars keep this far from the box.
constexpr float kClearance = 8;
// Two sides count as equally near within this many points.
constexpr float kTie = 8;

float distanceToBox(engine::Vec2 p, const engine::Rect& box) {
    const float dx = std::max({box.minX() - p.x, 0.0f, p.x - box.maxX()});
    const float dy = std::max({box.minY() - p.y, 0.0f, p.y - box.maxY()});
    return std::hypot(dx, dy);
}

}  // namespace

float burstReach(const engine::Emitter& burst) {
    const engine::EmitterConfig& c = burst.config();
    const float spread = std::max(std::abs(c.posVar.x), std::abs(c.posVar.y));
    // Speed 150 varying by 60 and life 1.4 varying by 0.4 give 210 * 1.8 = 378 points.
    const float flight = (c.speed + std::abs(c.speedVar)) * std::max(0.0f, c.life + std::abs(c.lifeVar));
    const float size = std::max(c.startSize + std::abs(c.startSizeVar), c.endSize + std::abs(c.endSizeVar));
    return (spread + flight + size / 2) * std::max(std::abs(burst.scaleX()), std::abs(burst.scaleY()));
}

// A distance of exactly reach + kClearance counts as clear, which is how far out burstClearOf puts
// its spots.
bool burstTouches(engine::Vec2 at, float reach, engine::Rect box) {
    return distanceToBox(at, box) < reach + kClearance;
}

engine::Vec2 burstClearOf(engine::Vec2 want, engine::Rect keepClear, float reach, engine::Size screen) {
    const float away = reach + kClearance;
    if (!burstTouches(want, reach, keepClear)) return want;
    const engine::Vec2 right{keepClear.maxX() + away, want.y}, left{keepClear.minX() - away, want.y};
    const engine::Vec2 up{want.x, keepClear.maxY() + away}, down{want.x, keepClear.minY() - away};
    auto far = [&](engine::Vec2 p) { return std::hypot(p.x - want.x, p.y - want.y); };
    const float below = keepClear.minY() - want.y, above = want.y - keepClear.maxY();
    const float leftOf = keepClear.minX() - want.x, rightOf = want.x - keepClear.maxX();

    // The way the wanted place suggests comes first, then the others, nearest first.
    std::vector<engine::Vec2> ways;
    // The larger gap wins. With a box from 100 to 200 both ways, want (210, 230) and reach 50,
    // above is 30 and rightOf 10, so up comes first: (210, 258).
    if (std::max(below, above) > std::max({leftOf, rightOf, 0.0f}))
        ways = {above > 0 ? up : down};
    else if (leftOf > 0 || rightOf > 0)
        ways = {rightOf > 0 ? right : left};
    else
        ways = far(left) < far(right) - kTie ? std::vector{left, right} : std::vector{right, left};
    std::vector<engine::Vec2> rest;
    for (engine::Vec2 w : {right, left, up, down})
        if (std::find(ways.begin(), ways.end(), w) == ways.end()) rest.push_back(w);
    std::stable_sort(rest.begin(), rest.end(), [&](engine::Vec2 a, engine::Vec2 b) { return far(a) < far(b); });
    ways.insert(ways.end(), rest.begin(), rest.end());

    // Most of its stars show: its place lies half its reach inside the screen's edges.
    const float in = reach / 2;
    // The limits themselves are allowed: reach 100 on a screen 960 wide takes x from 50 to 910.
    for (engine::Vec2 w : ways)
        if (w.x >= in && w.x <= screen.w - in && w.y >= in && w.y <= screen.h - in) return w;
    return want;
}

// The reach is read from the burst's present scale and config, so set those first.
void placeBurstClearOf(engine::Emitter& burst, engine::Vec2 want, engine::Rect keepClear, engine::Size screen) {
    burst.setPosition(burstClearOf(want, keepClear, burstReach(burst), screen));
}
